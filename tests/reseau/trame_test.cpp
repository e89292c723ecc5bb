/*
 * Tests the length-prefixed frames of reseau/trame.h over a socket pair, each frame being a
 * four-byte big-endian length followed by the payload. The tests cover round trips up to
 * taille_trame_max, a length above that limit refused without reading past the header, a stream
 * closed before a whole frame, and a receive delay that runs out.
 */
#include "reseau/trame.h"

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plateforme/systeme.h"
#include "reseau/socket_brute.h"

namespace {

std::vector<unsigned char> entete(std::uint32_t n) {
  // Most significant byte first: 10 gives {0, 0, 0, 10}.
  return {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 8),
          static_cast<unsigned char>(n)};
}

TEST(Trame, AllerRetourEtLimites) {
  struct Cas {
    std::size_t taille;
  };
  const std::vector<Cas> cas = {{0}, {1}, {70'000}, {taille_trame_max}};
  for (const auto& c : cas) {
    auto paire = paire_sockets();
    ASSERT_TRUE(paire.ok());
    std::vector<unsigned char> charge(c.taille);
    // The i*7+3 pattern makes misplaced or lost bytes show in the comparison.
    for (std::size_t i = 0; i < charge.size(); ++i) charge[i] = static_cast<unsigned char>(i * 7 + 3);
    // The writer runs on its own thread because a large frame can fill the socket buffers before
    // the reader drains them.
    std::thread ecrivain([&] { ASSERT_TRUE(ecrire_trame(paire->first, charge).ok()); });
    auto lue = lire_trame(paire->second);
    ecrivain.join();
    ASSERT_TRUE(lue.ok()) << c.taille << " : " << lue.texte_erreur();
    EXPECT_EQ(*lue, charge) << c.taille;
  }
}

TEST(Trame, LongueurTropGrandeRefuseeSansLireLaSuite) {
  // The smallest length over the limit and the largest four-byte length are both refused.
  for (std::uint32_t n : {static_cast<std::uint32_t>(taille_trame_max + 1), 0xffffffffu}) {
    auto paire = paire_sockets();
    ASSERT_TRUE(paire.ok());
    auto octets = entete(n);
    octets.insert(octets.end(), {'a', 'b', 'c'});
    ASSERT_TRUE(envoyer_tout(paire->first, octets).ok());
    auto lue = lire_trame(paire->second);
    ASSERT_FALSE(lue.ok());
    EXPECT_EQ(lue.texte_erreur(), "trame invalide");
    // What followed the length is still there.
    std::array<unsigned char, 3> suite{};
    // The three bytes are still readable, so lire_trame consumed only the four header bytes.
    ASSERT_TRUE(recevoir_exact(paire->second, suite).ok());
    EXPECT_EQ(suite, (std::array<unsigned char, 3>{'a', 'b', 'c'}));
  }
}

TEST(Trame, FluxInterrompu) {
  struct Cas {
    std::vector<unsigned char> envoye;
  };
  auto coupee = entete(10);
  coupee.insert(coupee.end(), {1, 2, 3});
  // An empty stream, half a header, and a header for 10 bytes with only 3 sent all end as a closed
  // connection.
  const std::vector<Cas> cas = {{{}}, {{0, 0}}, {coupee}};
  for (const auto& c : cas) {
    auto paire = paire_sockets();
    ASSERT_TRUE(paire.ok());
    ASSERT_TRUE(envoyer_tout(paire->first, c.envoye).ok());
    paire->first.fermer();
    auto lue = lire_trame(paire->second);
    ASSERT_FALSE(lue.ok());
    EXPECT_EQ(lue.texte_erreur(), texte_connexion_fermee);
  }
}

TEST(Trame, DelaiDeReception) {
  auto paire = paire_sockets();
  ASSERT_TRUE(paire.ok());
  // Nothing is ever sent, so the read ends when the 50 ms delay runs out.
  ASSERT_TRUE(fixer_delai_reception(paire->second, 50).ok());
  auto lue = lire_trame(paire->second);
  ASSERT_FALSE(lue.ok());
  EXPECT_EQ(lue.texte_erreur(), erreur_systeme(kvt_test::code_rien_recu));
}

}  // namespace
