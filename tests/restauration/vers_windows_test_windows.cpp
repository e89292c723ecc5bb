#include <gtest/gtest.h>
#include <windows.h>

#include <system_error>

#include "plateforme/systeme.h"
#include "restauration/vers_windows.h"
#include "restauration/vers_windows_essai.h"
#include "support/support.h"

// A folder that cannot be made where a file stands is said with the system's own code and words, never
// with the C library's number read as a system code.
TEST(VersWindows, DestinationImpossibleDiteParLeSysteme) {
  kvt_test::Banc banc;
  kvt_test::ecrire_fichier(banc.profil / "Documents", "un fichier");
  banc.fichier("fichiers/Documents/a.txt", "a");
  banc.element("fichiers.Documents");
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  const std::string detail = kvt_test::detail(*bilan, "Fichiers — Documents");
  EXPECT_NE(detail.find(erreur_systeme(ERROR_DIRECTORY)), std::string::npos) << detail;
  EXPECT_EQ(detail.find("(os error 20)"), std::string::npos) << detail;
  EXPECT_EQ(erreur_systeme(std::make_error_code(std::errc::not_a_directory)), erreur_systeme(ERROR_DIRECTORY));
}

// A folder of a drive this PC has, outside the old profile, goes back to its own place.
TEST(VersWindows, AutresDossiersSurUnLecteurPresent) {
  kvt_test::DossierTemporaire lecteur;
  ManElement e;
  e.id = "autre.x";
  e.origine = texte_chemin(lecteur / "Photos");
  e.prefixes = {"autres/Photos"};
  EXPECT_EQ(cible_autre_dossier(e, "C:\\Users\\Ancien", "/nouveau", "/nouveau/Documents"), lecteur / "Photos");
}
