#include <gtest/gtest.h>
#include <windows.h>

#include "capture/capture.h"
#include "capture/capture_essai.h"
#include "capture/copie_par_cliche.h"
#include "elements/controle.h"
#include "socle/utf8.h"
#include "support/support.h"
#include "vss/cliches.h"

namespace fs = std::filesystem;
using kvt_test::ecrire_fichier;
using kvt_test::element;
using kvt_test::EnvCapture;
using kvt_test::lire_fichier;
using kvt_test::options_essai;

// A file another program holds open without sharing its reading: without shadow copies it is left out and
// named in the journal; with them, it is read from the shadow copy of its drive, which goes afterwards.
TEST(Capture, FichierTenuSansPartageLuParCliche) {
  struct Cas {
    const char* nom;
    bool avec_cliches;
  };
  for (const Cas& c : {Cas{"sans cliché", false}, Cas{"avec cliché", true}}) {
    SCOPED_TRACE(c.nom);
    EnvCapture env;
    const fs::path boite = env.profil / "Outlook/boîte 📧.pst";
    ecrire_fichier(boite, "ouverte");
    ecrire_fichier(env.profil / "D/autre.txt", "libre");
    const std::string texte = texte_chemin(boite.lexically_normal());
    ASSERT_EQ(texte.substr(1, 2), ":\\");
    const std::string appareil = texte_chemin(env.sorties / "cliche");
    ecrire_fichier(chemin_utf8(appareil + texte.substr(2)), "copie du cliché");
    ecrire_fichier(env.sorties / ("powershell/Create('" + texte.substr(0, 1) + ".sortie"),
                   "OK|{S1}|" + appareil + "\r\n");
    const HANDLE tenu = CreateFileW(boite.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(tenu, INVALID_HANDLE_VALUE);
    OptionsCapture o = options_essai();
    o.avec_cliches = c.avec_cliches;
    auto bilan = env.capturer(
        {element("courriel.outlook", {{boite.lexically_normal(), "courriel/outlook/boîte 📧.pst"}, {env.profil / "D", "d"}})},
        o);
    CloseHandle(tenu);
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
    EXPECT_EQ(bilan->nb_cliches, c.avec_cliches ? 1u : 0u);
    auto controle = *lire_controle(env.migration.chemin);
    EXPECT_EQ(controle.contains("courriel/outlook/boîte 📧.pst"), c.avec_cliches);
    EXPECT_TRUE(controle.contains("d/autre.txt"));
    const std::string scripts = lire_fichier(env.sorties / "powershell_scripts.log");
    if (c.avec_cliches) {
      EXPECT_EQ(lire_fichier(env.migration / "courriel/outlook/boîte 📧.pst"), "copie du cliché");
      EXPECT_TRUE(env.journal().empty()) << env.journal().front();
      EXPECT_NE(scripts.find(script_creation_cliche(texte.substr(0, 2))), std::string::npos) << scripts;
      EXPECT_NE(scripts.find(script_suppression_cliche("{S1}")), std::string::npos) << scripts;
    } else {
      EXPECT_EQ(env.journal(), std::vector<std::string>{"courriel/outlook/boîte 📧.pst : " +
                                                        std::string(texte_fichier_ouvert)});
      EXPECT_FALSE(fs::exists(env.migration / "courriel/outlook/boîte 📧.pst"));
    }
    EXPECT_TRUE(env.temp_vide());
  }
}
