#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plateforme/ecriture_fichier.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;

TEST(EcritureFichier, RemplacerSansResteNiMorceau) {
  kvt_test::DossierTemporaire d;
  struct Cas {
    std::optional<std::string> avant;
    std::string contenu;
  };
  const Cas cas[] = {{std::nullopt, "{}"}, {"ancien contenu plus long", "nouveau"}, {"x", ""}};
  for (const auto& c : cas) {
    const fs::path f = d / "interface.json";
    fs::remove(f);
    if (c.avant) kvt_test::ecrire_fichier(f, *c.avant);
    auto r = remplacer_fichier(f, c.contenu);
    ASSERT_TRUE(r.ok()) << r.texte_erreur();
    EXPECT_EQ(kvt_test::lire_fichier(f), c.contenu);
    // Only the file itself is left: no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin), fs::directory_iterator()), 1);
  }
  // A missing folder: the French text, nothing created.
  auto r = remplacer_fichier(d / "absent" / "interface.json", "{}");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(
      r.texte_erreur().rfind("Écriture impossible (" + texte_chemin(d / "absent" / "interface.json") + ") : ", 0), 0u)
      << r.texte_erreur();
  EXPECT_FALSE(fs::exists(d / "absent"));
}

TEST(EcritureFichier, EffacerSecretMetDesZerosAvantDeSupprimer) {
  kvt_test::DossierTemporaire d;
  const std::string contenu = "name,url,username,password\nsite,https://x,moi,secret\n" + std::string(70000, 'z');
  kvt_test::ecrire_fichier(d / "mdp.csv", contenu);
  // A second name for the same bytes shows what the first one left behind.
  fs::create_hard_link(d / "mdp.csv", d / "temoin");
  auto r = effacer_fichier_secret(d / "mdp.csv");
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_FALSE(fs::exists(d / "mdp.csv"));
  EXPECT_EQ(kvt_test::lire_fichier(d / "temoin"), std::string(contenu.size(), '\0'));

  // An empty file stays empty and goes; a missing one is a failure.
  kvt_test::ecrire_fichier(d / "vide", "");
  EXPECT_TRUE(effacer_fichier_secret(d / "vide").ok());
  EXPECT_FALSE(fs::exists(d / "vide"));
  auto absent = effacer_fichier_secret(d / "vide");
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.texte_erreur().rfind("Effacement impossible (", 0), 0u) << absent.texte_erreur();
  // A folder is no file: it stays.
  fs::create_directory(d / "dossier");
  EXPECT_FALSE(effacer_fichier_secret(d / "dossier").ok());
  EXPECT_TRUE(fs::is_directory(d / "dossier"));
}

TEST(EcritureFichier, EffacerDossierSecretMetDesZerosPartout) {
  kvt_test::DossierTemporaire d;
  const fs::path dossier = d / "secrets";
  kvt_test::ecrire_fichier(dossier / "wifi/Maison.xml", "<keyMaterial>cle-maison</keyMaterial>");
  kvt_test::ecrire_fichier(dossier / "wifi/profond/Atelier.xml", "<keyMaterial>cle-atelier</keyMaterial>");
  kvt_test::ecrire_fichier(dossier / "vide", "");
  fs::create_hard_link(dossier / "wifi/Maison.xml", d / "temoin1");
  fs::create_hard_link(dossier / "wifi/profond/Atelier.xml", d / "temoin2");

  effacer_dossier_secret(dossier);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dossier)));
  EXPECT_EQ(kvt_test::lire_fichier(d / "temoin1"), std::string(37, '\0'));
  EXPECT_EQ(kvt_test::lire_fichier(d / "temoin2"), std::string(38, '\0'));
  // A missing folder is left alone.
  effacer_dossier_secret(d / "absent");
  EXPECT_FALSE(fs::exists(d / "absent"));
}
