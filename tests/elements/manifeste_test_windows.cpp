#include <gtest/gtest.h>

#include "elements/manifeste.h"
#include "support/support.h"

// A junction in place of manifest.json is refused as a link, never read through.
TEST(Manifeste, RefusDeLaJonction) {
  kvt_test::DossierTemporaire dossier;
  kvt_test::ecrire_fichier(dossier / "ailleurs/manifest.json", R"({"elements":[{"id":"fichiers.Documents"}]})");
  std::filesystem::create_directories(dossier / "migration");
  ASSERT_TRUE(kvt_test::creer_jonction(dossier / "ailleurs", dossier / "migration/manifest.json"));
  auto r = lire_manifeste(dossier / "migration");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.texte_erreur(), "manifest.json refusé : c'est un lien symbolique, pas le fichier lui-même.");
  EXPECT_EQ(r.genre_erreur(), GenreErreur::EntreeRefusee);
}
