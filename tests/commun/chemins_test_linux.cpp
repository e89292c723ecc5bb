#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commun/chemins.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

// A Linux name is any bytes: what is not UTF-8 shows as U+FFFD.
TEST(CheminsLinux, OctetsInvalidesRemplaces) {
  EXPECT_EQ(chemin_texte(fs::path(std::string("/tmp/a\xff" "b"))), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(texte_chemin(fs::path(std::string("/x/\xc3("))), "/x/\xEF\xBF\xBD(");
}
