#include "plateforme/verrou_ecriture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;

TEST(VerrouEcriture, UnSeulEcrivainParDossier) {
  DossierTemporaire t;
  fs::create_directories(t / "Migration");
  fs::create_directories(t / "Autre");
  {
    auto premier = verrouiller_ecriture(t / "Migration");
    ASSERT_FALSE(premier.pris_ailleurs);
    ASSERT_TRUE(premier.verrou.tenu());
    auto second = verrouiller_ecriture(t / "Migration");
    EXPECT_TRUE(second.pris_ailleurs);
    EXPECT_FALSE(second.verrou.tenu());
    // Another folder is free; a lock moved is still held.
    EXPECT_TRUE(verrouiller_ecriture(t / "Autre").verrou.tenu());
    VerrouEcriture deplace = std::move(premier.verrou);
    EXPECT_FALSE(premier.verrou.tenu());
    EXPECT_TRUE(verrouiller_ecriture(t / "Migration").pris_ailleurs);
  }
  // Let go: taken again, and nothing of it stays in the folder.
  {
    auto encore = verrouiller_ecriture(t / "Migration");
    EXPECT_FALSE(encore.pris_ailleurs);
    EXPECT_TRUE(encore.verrou.tenu());
  }
  EXPECT_TRUE(fs::is_empty(t / "Migration"));
  // A folder that cannot be locked is no other run's.
  auto absent = verrouiller_ecriture(t / "absent");
  EXPECT_FALSE(absent.pris_ailleurs);
  EXPECT_FALSE(absent.verrou.tenu());
}
