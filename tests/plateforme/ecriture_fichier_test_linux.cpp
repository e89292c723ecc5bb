#include <gtest/gtest.h>

#include <filesystem>

#include "plateforme/ecriture_fichier.h"
#include "support/support.h"

namespace fs = std::filesystem;

// A link is removed, its target kept as it is.
TEST(EcritureFichier, EffacerSecretRetireUnLienSansLeSuivre) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "cible", "garde");
  fs::create_symlink(d / "cible", d / "lien");
  ASSERT_TRUE(effacer_fichier_secret(d / "lien").ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "lien")));
  EXPECT_EQ(kvt_test::lire_fichier(d / "cible"), "garde");
}

// Links inside, to a file and to a folder outside: removed, what they name left as it is; a link in place of
// the folder is left alone.
TEST(EcritureFichier, EffacerDossierSecretNeSuitAucunLien) {
  kvt_test::DossierTemporaire d;
  const fs::path dossier = d / "secrets";
  kvt_test::ecrire_fichier(dossier / "wifi/Maison.xml", "<keyMaterial>cle-maison</keyMaterial>");
  kvt_test::ecrire_fichier(d / "dehors/garde.txt", "garde");
  fs::create_symlink(d / "dehors/garde.txt", dossier / "lien-fichier");
  fs::create_directory_symlink(d / "dehors", dossier / "wifi/lien-dossier");
  effacer_dossier_secret(dossier);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dossier)));
  EXPECT_EQ(kvt_test::lire_fichier(d / "dehors/garde.txt"), "garde");

  fs::create_directory_symlink(d / "dehors", d / "lien");
  effacer_dossier_secret(d / "lien");
  EXPECT_EQ(kvt_test::lire_fichier(d / "dehors/garde.txt"), "garde");
  EXPECT_TRUE(fs::is_symlink(d / "lien"));
}
