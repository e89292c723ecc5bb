#include <gtest/gtest.h>

#include "elements/catalogue.h"
#include "elements/profil_windows_essai.h"
#include "support/support.h"

// Junctions among the profile's folders, to a folder of the profile or of AppData, are neither offered nor
// counted: the catalogue and its measures are those of the profile without them.
TEST(Catalogue, JonctionsSansEffet) {
  kvt_test::ProfilWindows f;
  kvt_test::Environnement env;
  const auto sans = kvt_test::catalogue_mesure(f.profil);
  ASSERT_TRUE(kvt_test::creer_jonction(f.profil / "Mes Projets", f.profil / "lien_projets"));
  ASSERT_TRUE(kvt_test::creer_jonction(f.profil / "Documents", f.profil / "Desktop/Documents"));
  ASSERT_TRUE(kvt_test::creer_jonction(f.roaming / "zotero", f.roaming / "lien-zotero"));
  ASSERT_TRUE(kvt_test::creer_jonction(f.profil / "Mes Projets", f.local / "Microsoft/Outlook/dossier.pst"));
  EXPECT_EQ(kvt_test::catalogue_mesure(f.profil), sans);
}
