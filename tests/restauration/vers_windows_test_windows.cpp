#include <gtest/gtest.h>

#include "restauration/vers_windows.h"
#include "restauration/vers_windows_essai.h"
#include "support/support.h"

// A folder of a drive this PC has, outside the old profile, goes back to its own place.
TEST(VersWindows, AutresDossiersSurUnLecteurPresent) {
  kvt_test::DossierTemporaire lecteur;
  ManElement e;
  e.id = "autre.x";
  e.origine = texte_chemin(lecteur / "Photos");
  e.prefixes = {"autres/Photos"};
  EXPECT_EQ(cible_autre_dossier(e, "C:\\Users\\Ancien", "/nouveau", "/nouveau/Documents"), lecteur / "Photos");
}
