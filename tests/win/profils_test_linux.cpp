#include <gtest/gtest.h>

#include "socle/utf8.h"
#include "support/support.h"
#include "win/profils.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::VariableTemporaire;

// A link beside the profiles is no profile, even when it leads to one.
TEST(Profils, LienEcarte) {
  DossierTemporaire t;
  const fs::path users = t / "Users";
  for (const char* d : {"bob", "alice"}) fs::create_directories(users / d);
  fs::create_directory_symlink(users / "alice", users / "jonction");
  fs::create_directory_symlink(users / "absent", users / "casse");
  VariableTemporaire v("USERPROFILE", texte_natif_chemin(users / "bob"));
  EXPECT_EQ(profils_utilisateurs(), (std::vector<fs::path>{users / "bob", users / "alice"}));
}
