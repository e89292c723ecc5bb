// The icon group kept as a file for the Windows build, against the embedded window icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "commun/ressources.h"
#include "support/support.h"

namespace {

std::filesystem::path racine() { return std::filesystem::path(KVT_DOSSIER_TESTS).parent_path(); }

std::uint32_t lire16(const std::string& s, std::size_t i) {
  return static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8;
}
std::uint32_t lire32(const std::string& s, std::size_t i) { return lire16(s, i) | lire16(s, i + 2) << 16; }
std::uint32_t lire32_gros(const std::string& s, std::size_t i) {
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(s[i + k]);
  return v;
}

}  // namespace

TEST(RessourcesWindows, GroupeDIcones) {
  const std::string ico = kvt_test::lire_fichier(racine() / "ressources/windows/korvanet-migration.ico");
  ASSERT_GE(ico.size(), 6u);
  EXPECT_EQ(lire16(ico, 0), 0u);
  EXPECT_EQ(lire16(ico, 2), 1u);  // icon
  ASSERT_EQ(lire16(ico, 4), 7u);
  const std::uint32_t tailles[] = {16, 24, 32, 48, 64, 128, 256};
  for (std::size_t i = 0; i < 7; ++i) {
    const std::size_t e = 6 + 16 * i;
    ASSERT_LE(e + 16, ico.size());
    const std::uint32_t t = tailles[i];
    EXPECT_EQ(static_cast<unsigned char>(ico[e]), t % 256) << t;
    EXPECT_EQ(lire16(ico, e + 6), 32u) << "bits per pixel, " << t;
    const std::uint32_t longueur = lire32(ico, e + 8), debut = lire32(ico, e + 12);
    ASSERT_LE(std::size_t(debut) + longueur, ico.size());
    const std::string png = ico.substr(debut, longueur);
    ASSERT_GE(png.size(), 26u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(lire32_gros(png, 16), t);
    EXPECT_EQ(lire32_gros(png, 20), t);
    EXPECT_EQ(png[24], 8) << "bits per channel";
    EXPECT_EQ(png[25], 6) << "RGBA";
    EXPECT_EQ(png, kvt_test::lire_fichier(racine() / ("windows/icones/icone-" + std::to_string(t) + ".png")));
    if (t == 256) {
      // The window icon is the 256-pixel member of the group.
      auto embarquee = ressource_embarquee("ressources/icone.png");
      ASSERT_TRUE(embarquee.has_value());
      EXPECT_EQ(png, std::string(embarquee->begin(), embarquee->end()));
    }
  }
}
