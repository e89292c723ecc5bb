// The cleaning engine with the system's own removal on Windows.
#include "nettoyeur/moteur.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "nettoyeur/moteur_cas.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using namespace kvt_test;

// A read-only file goes through the second try, once its read-only state is cleared; a file another
// program holds without allowing its deletion counts in use and stays.
TEST(MoteurWindows, LectureSeuleEtFichierTenu) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/lecture_seule.tmp", std::string(10, 'l'));
  fs::permissions(d / "c/lecture_seule.tmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ecrire_fichier(d / "c/tenu.tmp", std::string(20, 't'));
  ecrire_fichier(d / "c/sous/libre.tmp", std::string(30, 's'));
  HANDLE h = CreateFileW((d / "c/tenu.tmp").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  GardeNettoyage garde;
  Evenements ev;
  const auto total = executer_nettoyage(ModeNettoyage::Nettoyage, {fichiers("f", {cible(d / "c")})}, ev.rappel(),
                                        InviteAdministrateur::Permise, contexte_test(garde));
  CloseHandle(h);
  EXPECT_EQ(total, 40u);
  ASSERT_EQ(ev.resultats.size(), 1u);
  EXPECT_EQ(ev.resultats[0].texte, "Nettoyé — 1 en cours d'utilisation");
  EXPECT_EQ(ev.resultats[0].elements, 2u);
  EXPECT_FALSE(fs::exists(d / "c/lecture_seule.tmp"));
  EXPECT_FALSE(fs::exists(d / "c/sous"));
  EXPECT_EQ(kvt_test::lire_fichier(d / "c/tenu.tmp"), std::string(20, 't'));
}

// A named file whose folder is a junction (a browser profile moved elsewhere) is the file the junction
// leads to; the junction and the profile's other files stay.
TEST(MoteurWindows, FichierNommeDerriereUneJonction) {
  DossierTemporaire d;
  ecrire_fichier(d / "ailleurs/Default/History", std::string(6, 'h'));
  ecrire_fichier(d / "ailleurs/Default/Bookmarks", "favoris");
  ASSERT_TRUE(kvt_test::creer_jonction(d / "ailleurs/Default", d / "Default"));
  auto c = fichiers("f", {EmplacementFichier{d / "Default/History"}});
  GardeNettoyage garde;
  for (bool nettoyer : {false, true}) {
    Evenements ev;
    EXPECT_EQ(executer_nettoyage(mode_de(nettoyer), {c}, ev.rappel(), InviteAdministrateur::Permise,
                                 contexte_test(garde)),
              6u);
    EXPECT_EQ(ev.resultats.at(0).texte, nettoyer ? "Nettoyé" : "À nettoyer");
  }
  EXPECT_FALSE(fs::exists(d / "ailleurs/Default/History"));
  EXPECT_EQ(kvt_test::lire_fichier(d / "ailleurs/Default/Bookmarks"), "favoris");
  EXPECT_TRUE(fs::exists(d / "Default"));
}

// cmd reads its own command line: a Windows.old path holding '&' is removed whole, and the folder named
// by its part before the '&' stays.
TEST(MoteurWindows, CommandeCmdAvecEsperluette) {
  DossierTemporaire d;
  ecrire_fichier(d / "A/precieux.txt", "precieux");
  ecrire_fichier(d / "A&B/Windows.old/vieux.txt", "vieux");
  const std::string p = texte_chemin((d / "A&B/Windows.old").lexically_normal().make_preferred());
  auto c = nouvelle_categorie("win_old", "Windows", "Ancienne installation (Windows.old)", false);
  c.genre = GenreNettoyage::CommandesAdmin;
  c.commandes = {{"cmd", "/c", "rd", "/s", "/q", p}};
  GardeNettoyage garde;
  Evenements ev;
  executer_nettoyage(ModeNettoyage::Nettoyage, {c}, ev.rappel(), InviteAdministrateur::Permise,
                     contexte_test(garde, true));
  EXPECT_EQ(ev.resultats.at(0).texte, "Nettoyé");
  EXPECT_FALSE(fs::exists(d / "A&B/Windows.old"));
  EXPECT_EQ(kvt_test::lire_fichier(d / "A/precieux.txt"), "precieux");
}
