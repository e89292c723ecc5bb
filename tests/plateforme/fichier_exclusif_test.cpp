#include "plateforme/fichier_exclusif.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;

TEST(FichierExclusif, CreeNeufEtRefuseCeQuiExiste) {
  DossierTemporaire d;
  const fs::path chemin = d / "clé.txt";
  const std::string contenu = std::string("mot de passe\0suite", 18) + std::string(70000, 'x');
  ASSERT_TRUE(creer_fichier_exclusif(chemin, contenu));
  EXPECT_EQ(kvt_test::lire_fichier(chemin), contenu);

  // An existing name is never written over: the message names the file, the content stays.
  auto encore = creer_fichier_exclusif(chemin, "autre");
  ASSERT_FALSE(encore);
  EXPECT_EQ(encore.texte_erreur().rfind("Écriture impossible (" + texte_chemin(chemin) + ") : ", 0), 0u)
      << encore.texte_erreur();
  EXPECT_EQ(kvt_test::lire_fichier(chemin), contenu);

  // Nor a folder, nor a name in a missing folder.
  fs::create_directories(d / "dossier");
  EXPECT_FALSE(creer_fichier_exclusif(d / "dossier", "x"));
  EXPECT_TRUE(fs::is_directory(d / "dossier"));
  EXPECT_FALSE(creer_fichier_exclusif(d / "absent/f.txt", "x"));
  EXPECT_FALSE(fs::exists(d / "absent"));

  // An empty content makes an empty file.
  ASSERT_TRUE(creer_fichier_exclusif(d / "vide", ""));
  EXPECT_EQ(fs::file_size(d / "vide"), 0u);
}
