#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "plateforme/dossier_prive.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

}  // namespace

TEST(DossierPrive, CreeEnModeProprietaireSeul) {
  kvt_test::DossierTemporaire d;
  // A umask that would take the owner's write bit away does not change the folder's mode.
  const mode_t ancien = ::umask(0222);
  auto r = creer_dossier_prive(d / "prive");
  ::umask(ancien);
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_TRUE(fs::is_directory(d / "prive"));
  EXPECT_EQ(kvt_test::mode_de(d / "prive"), 0700u);
  EXPECT_EQ(regles_dossier_prive(), "0700");
}

TEST(DossierPrive, RefuseCeQuiExisteDeja) {
  kvt_test::DossierTemporaire d;
  fs::create_directory(d / "dossier");
  fs::permissions(d / "dossier", fs::perms::owner_all | fs::perms::others_all);
  kvt_test::ecrire_fichier(d / "fichier", "x");
  fs::create_directory(d / "cible");
  fs::create_directory_symlink(d / "cible", d / "lien");
  fs::create_symlink(d / "absente", d / "lien-casse");

  struct Cas {
    const char* nom;
  };
  const Cas cas[] = {{"dossier"}, {"fichier"}, {"lien"}, {"lien-casse"}, {"sans-parent/prive"}};
  for (const auto& c : cas) {
    auto r = creer_dossier_prive(d / c.nom);
    ASSERT_FALSE(r.ok()) << c.nom;
    EXPECT_TRUE(r.texte_erreur().starts_with("Impossible de créer " + (d / c.nom).string() + " : ")) << r.texte_erreur();
    EXPECT_NE(r.texte_erreur().find("(os error "), std::string::npos) << r.texte_erreur();
  }
  // Nothing was made or changed through the links, and the open folder kept its mode.
  EXPECT_FALSE(fs::exists(d / "absente"));
  EXPECT_FALSE(fs::exists(d / "sans-parent"));
  EXPECT_EQ(kvt_test::mode_de(d / "dossier"), 0707u);
  EXPECT_EQ(kvt_test::lire_fichier(d / "fichier"), "x");
}
