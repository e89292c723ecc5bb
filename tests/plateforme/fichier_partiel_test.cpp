#include "plateforme/fichier_partiel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "fichier_partiel_cas.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// A folder path of more than 300 characters below the test's folder.
std::string dossier_profond() {
  std::string rel;
  for (int i = 0; i < 12; ++i) rel += "dossier-assez-long-numéro-" + std::to_string(i) + "/";
  return rel;
}

}  // namespace

// A stale partial file is removed first; the target appears only once renamed, replacing a file of its
// name, read-only included; dropped unfinished, nothing stays; left, it stays under its partial name.
TEST(FichierPartiel, CreeRenommeOuSupprime) {
  kvt_test::verifier_partiels({
      {"neuf, renommé", [](const fs::path&) {}, "a.txt", true, false},
      {"reste d'une copie interrompue",
       [](const fs::path& d) { kvt_test::ecrire_fichier(d / "a.txt.kvtpart", "vieux reste"); }, "a.txt", true, false},
      {"remplace la cible", [](const fs::path& d) { kvt_test::ecrire_fichier(d / "a.txt", "ancienne version"); },
       "a.txt", true, false},
      {"remplace une cible en lecture seule",
       [](const fs::path& d) {
         kvt_test::ecrire_fichier(d / "a.txt", "ancienne version");
         fs::permissions(d / "a.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "a.txt", true, false},
      {"nom accentué et emoji", [](const fs::path&) {}, "Été 😀.txt", true, false},
      {"chemin de plus de 300 caractères", [](const fs::path&) {}, dossier_profond() + "a.txt", true, false},
      {"abandonné sur un reste", [](const fs::path& d) { kvt_test::ecrire_fichier(d / "a.txt.kvtpart", "vieux"); },
       "a.txt", false, false},
      {"laissé", [](const fs::path&) {}, "a.txt", false, true},
  });
}

// A folder at the partial file's name stays, and the creation fails.
TEST(FichierPartiel, DossierAuNomPartielGarde) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "b.txt.kvtpart/dedans", "x");
  auto creation = FichierPartiel::creer(d / "b.txt");
  ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(creation));
  EXPECT_EQ(kvt_test::lire_fichier(d / "b.txt.kvtpart/dedans"), "x");
}
