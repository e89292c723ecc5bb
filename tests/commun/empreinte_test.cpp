#include <gtest/gtest.h>

#include <string>

#include "commun/empreinte.h"

namespace {

std::string contenu(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return s;
}

}  // namespace

// The digests that the reference tool b3sum gives for these contents (its own assembly and that of each
// system's calling convention give the same).
TEST(Empreinte, ValeursDeB3sum) {
  struct Cas {
    std::size_t taille;
    const char* attendu;
  };
  const Cas cas[] = {
      {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
      {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
      {1024, "ae98fc59952068b1a72b0b9c1931bab872fded37a87da4c4a4765a0face85638"},
      {std::size_t{1} << 20, "71d6c9502f7ef087825d088dc9d1b90a013d89220c6289cc84b9fd1d89d045da"},
      {(std::size_t{1} << 20) + 1, "f12ef13e0ea965895ab91f8873a297f3115047117cab07910fa44812629f4ce8"},
      {std::size_t{3} << 20, "76a3e994d64e0ca5f1305f929962c3bc7859f16863ec7b5f55350e6b91f434b2"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.taille);
    const std::string octets = contenu(c.taille);
    EXPECT_EQ(empreinte_hex(std::string_view(octets)), c.attendu);
    HacheurBlake3 h;
    for (std::size_t i = 0; i < c.taille; i += 1000) h.ajouter(std::string_view(octets).substr(i, 1000));
    EXPECT_EQ(h.empreinte_hex(), c.attendu);
  }
}

TEST(Empreinte, DerivationDeCle) {
  // Published BLAKE3 test vector: input of 0 bytes, context "BLAKE3 2019-12-27 16:29:52 test vectors context".
  auto cle = deriver_cle_blake3("BLAKE3 2019-12-27 16:29:52 test vectors context", {});
  EXPECT_EQ(en_hex(cle.octets), "2cc39783c223154fea8dfb7c1b1660f2ac2dcbd1c1de8277b0b0dd39b7e50d7d");
  std::array<unsigned char, 3> matiere{1, 2, 3};
  EXPECT_NE(en_hex(deriver_cle_blake3("a", matiere).octets), en_hex(deriver_cle_blake3("b", matiere).octets));
}
