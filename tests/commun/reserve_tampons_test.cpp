#include "commun/reserve_tampons.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> tampon(std::size_t capacite) {
  std::vector<unsigned char> t;
  t.reserve(capacite);
  return t;
}

}  // namespace

// Buffers are kept while their capacity stays within the bound; a refused one is left to its owner.
TEST(ReserveTampons, GardeDansLaBorne) {
  struct Cas {
    std::string nom;
    std::vector<std::size_t> capacites;
    std::vector<bool> gardes;
  };
  const std::vector<Cas> cas = {
      {"jusqu'à la borne", {40, 60}, {true, true}},
      {"au-delà refusé, un plus petit encore gardé", {70, 40, 30}, {true, false, true}},
      {"sans mémoire refusé", {0, 10}, {false, true}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ReserveTampons r(100);
    std::size_t attendus = 0;
    for (std::size_t i = 0; i < c.capacites.size(); ++i) {
      auto t = tampon(c.capacites[i]);
      const std::size_t capacite = t.capacity();
      EXPECT_EQ(r.garder(t), c.gardes[i]);
      if (c.gardes[i]) {
        attendus += capacite;
        EXPECT_EQ(t.capacity(), 0u);
      } else {
        EXPECT_EQ(t.capacity(), capacite);  // still the owner's
      }
      EXPECT_EQ(r.octets(), attendus);
      EXPECT_LE(r.octets(), 100u);
    }
  }
}

// The last buffer kept comes back first; an empty reserve gives an empty buffer and counts nothing.
TEST(ReserveTampons, PrendreLeDernierGarde) {
  ReserveTampons r(1000);
  EXPECT_TRUE(r.vide());
  EXPECT_EQ(r.prendre().capacity(), 0u);
  auto a = tampon(100);
  auto b = tampon(300);
  const std::size_t ca = a.capacity(), cb = b.capacity();
  ASSERT_TRUE(r.garder(a));
  ASSERT_TRUE(r.garder(b));
  EXPECT_EQ(r.prendre().capacity(), cb);
  EXPECT_EQ(r.octets(), ca);
  EXPECT_EQ(r.prendre().capacity(), ca);
  EXPECT_EQ(r.octets(), 0u);
  EXPECT_TRUE(r.vide());
}
