/*
 * Checks on Linux that a symbolic link to a folder is skipped both by the search for other folders
 * under a root and by the scan of a profile's AppData, so each scan reports only the real folder
 * it points to.
 */
#include <gtest/gtest.h>

#include "elements/autres_dossiers.h"
#include "plateforme/registre.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;

// A link to a folder is neither offered as a folder of its own nor as application settings.
TEST(AutresDossiers, LiensEcartes) {
  DossierTemporaire t;
  const fs::path r = t / "racine";
  ecrire_fichier(r / "zeta/a", "a");
  // The link points at zeta itself, so following it would add a second row for the same folder;
  // exactly one row named zeta is expected.
  fs::create_directory_symlink(r / "zeta", r / "jonction");
  std::vector<Element> catalogue;
  chercher_autres_dossiers(r, exclusions_profil(), {}, catalogue);
  ASSERT_EQ(catalogue.size(), 1u);
  EXPECT_EQ(catalogue[0].nom, "zeta");

  const fs::path p = t / "bob";
  fs::create_directories(p / "AppData/Roaming/bcd");
  fs::create_directories(p / "AppData/Local");
  fs::create_directory_symlink(p / "AppData/Roaming/bcd", p / "AppData/Roaming/lien");
  // This registry provider answers every key with an empty list of subkeys, so the AppData row
  // gets no registry keys; g is kept alive until the test ends.
  auto g = fixer_fournisseur_registre({[](std::string_view, VueRegistre) -> Resultat<std::vector<std::string>> {
                                         return std::vector<std::string>{};
                                       },
                                       nullptr});
  catalogue.clear();
  // The expected id appdata.R.bcd names the real Roaming folder; the link lien beside it adds no
  // row.
  ajouter_elements_appdata(p, true, catalogue);
  ASSERT_EQ(catalogue.size(), 1u);
  EXPECT_EQ(catalogue[0].id, "appdata.R.bcd");
}
