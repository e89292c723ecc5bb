#include <gtest/gtest.h>

#include <filesystem>

#include "plateforme/fichiers.h"
#include "support/support.h"

namespace fs = std::filesystem;

// A link is examined itself, whatever it leads to (a file, a folder, nothing).
TEST(Fichiers, AttributsDesLiens) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "f.txt", "12345");
  fs::create_directory(d / "dossier");
  fs::create_symlink(d / "f.txt", d / "lien-fichier");
  fs::create_directory_symlink(d / "dossier", d / "lien-dossier");
  fs::create_symlink(d / "absent", d / "lien-casse");
  for (const char* nom : {"lien-fichier", "lien-dossier", "lien-casse"}) {
    auto a = attributs_fichier(d / nom);
    ASSERT_TRUE(a) << nom;
    EXPECT_FALSE(a->fichier) << nom;
    EXPECT_FALSE(a->dossier) << nom;
    EXPECT_TRUE(a->lien) << nom;
    EXPECT_FALSE(est_fichier_regulier(d / nom)) << nom;
    EXPECT_FALSE(est_dossier(d / nom)) << nom;
    EXPECT_TRUE(est_lien(d / nom)) << nom;
    EXPECT_FALSE(a->cache || a->systeme || a->en_ligne) << nom;
  }
}
