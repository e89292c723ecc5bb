#include <gtest/gtest.h>

#include <filesystem>

#include "fichier_partiel_cas.h"

namespace fs = std::filesystem;

// A link planted at the partial file's name is removed first, never written through.
TEST(FichierPartiel, LienAuNomPartielRetire) {
  kvt_test::verifier_partiels({
      {"lien planté", [](const fs::path& d) { fs::create_symlink(d / "victime", d / "a.txt.kvtpart"); }, "a.txt",
       true, false},
      {"lien pendant", [](const fs::path& d) { fs::create_symlink(d / "nulle-part", d / "a.txt.kvtpart"); }, "a.txt",
       true, false},
      {"abandonné", [](const fs::path& d) { fs::create_symlink(d / "victime", d / "a.txt.kvtpart"); }, "a.txt", false,
       false},
  });
}
