#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "plateforme/dossier_prive.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;

// A private folder is made new; what already holds the name, or a missing parent, is a failure that says
// the path and the system's reason, and nothing already there changes.
TEST(DossierPrive, CreeNeufOuRefuse) {
  kvt_test::DossierTemporaire d;
  ASSERT_TRUE(creer_dossier_prive(d / "prive").ok());
  EXPECT_TRUE(fs::is_directory(d / "prive"));
  kvt_test::ecrire_fichier(d / "dossier/dedans", "y");
  kvt_test::ecrire_fichier(d / "fichier", "x");
  for (const char* nom : {"prive", "dossier", "fichier", "sans-parent/prive"}) {
    SCOPED_TRACE(nom);
    auto r = creer_dossier_prive(d / nom);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.texte_erreur().starts_with("Impossible de créer " + texte_chemin(d / nom) + " : "))
        << r.texte_erreur();
  }
  EXPECT_EQ(kvt_test::lire_fichier(d / "fichier"), "x");
  EXPECT_EQ(kvt_test::lire_fichier(d / "dossier/dedans"), "y");
  EXPECT_FALSE(fs::exists(d / "sans-parent"));
}

// One lock at a time on a private folder; while it is held, the folder is still listed, written into and
// removed; a missing folder or a file is never locked.
TEST(DossierPrive, UnSeulVerrouALaFois) {
  kvt_test::DossierTemporaire d;
  ASSERT_TRUE(creer_dossier_prive(d / "prive").ok());
  kvt_test::ecrire_fichier(d / "fichier", "x");
  EXPECT_FALSE(verrouiller_dossier_prive(d / "absent"));
  EXPECT_FALSE(verrouiller_dossier_prive(d / "fichier"));
  {
    auto verrou = verrouiller_dossier_prive(d / "prive");
    ASSERT_TRUE(verrou);
    EXPECT_FALSE(verrouiller_dossier_prive(d / "prive"));
    kvt_test::ecrire_fichier(d / "prive/secret", "s");
    EXPECT_EQ(kvt_test::lire_fichier(d / "prive/secret"), "s");
    EXPECT_EQ(std::distance(fs::directory_iterator(d / "prive"), fs::directory_iterator()), 1);
    fs::remove(d / "prive/secret");
  }
  auto verrou = verrouiller_dossier_prive(d / "prive");
  ASSERT_TRUE(verrou);
  std::error_code e;
  fs::remove(d / "prive", e);
  EXPECT_FALSE(e) << e.message();
  verrou.reset();
  EXPECT_FALSE(fs::exists(d / "prive"));
}
