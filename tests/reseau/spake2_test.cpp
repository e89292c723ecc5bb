/*
 * Checks the SPAKE2 exchange of reseau/spake2.h against a reference implementation run as a Python
 * script, and against itself. PairReference drives one reference side through two shell calls:
 * debut is given a state file and prints a hex message, and fin reads that state back with our
 * message and prints the hex key, so on one object debut must come before fin. Other tests cover
 * refused peer messages, a peer that sends the password point, the value of the password scalar,
 * and the six-digit pairing code with its digit filter.
 */
#include "reseau/spake2.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "commun/empreinte.h"
#include "reseau/appairage.h"
#include "support/support.h"

namespace {

// Standard output of a shell command, without its final line end.
std::string sortie_de(const std::string& commande) {
  // When popen fails the result is an empty string; otherwise the output is read in pieces of up
  // to 255 characters and joined.
  std::string sortie;
  FILE* f = popen(commande.c_str(), "r");
  if (!f) return sortie;
  char tampon[256];
  while (std::fgets(tampon, sizeof tampon, f)) sortie += tampon;
  pclose(f);
  while (!sortie.empty() && (sortie.back() == '\n' || sortie.back() == '\r')) sortie.pop_back();
  return sortie;
}

std::vector<unsigned char> depuis_hex(const std::string& hex) {
  std::vector<unsigned char> octets(hex.size() / 2);
  size_t n = 0;
  // A failed conversion returns an empty vector, which the tests' size assertions then reject.
  if (sodium_hex2bin(octets.data(), octets.size(), hex.data(), hex.size(), nullptr, &n, nullptr) != 0) return {};
  octets.resize(n);
  return octets;
}

// One side of the exchange run by the reference library.
struct PairReference {
  kvt_test::DossierTemporaire dossier;
  std::string script = std::string(KVT_DOSSIER_TESTS) + "/reseau/spake2_pair.py";
  // The state file lives in this object's own temporary folder, so two references never share
  // state.
  std::string etat = (dossier / "etat").string();

  std::vector<unsigned char> debut(const std::string& mot_de_passe) {
    // Arguments are single-quoted for the shell; the passwords in these tests hold only digits and
    // spaces.
    return depuis_hex(sortie_de("/usr/bin/python3 '" + script + "' debut '" + mot_de_passe + "' '" + etat + "'"));
  }
  std::string fin(std::span<const unsigned char> message) {
    return sortie_de("/usr/bin/python3 '" + script + "' fin '" + etat + "' " + en_hex(message));
  }
};

TEST(Spake2, MemeCleQueLaBibliothequeDeReferenceDansLesDeuxSens) {
  struct Cas {
    std::string code_nous;
    std::string mot_de_passe_reference;
    bool meme_cle;
  };
  const std::vector<Cas> cas = {
      {"482913", "482913", true},
      {"007450", "007450", true},
      {"00 74 50", "007450", true},   // characters between the digits do not count
      {"7450", "007450", false},      // leading zeros do count
      {"482914", "482913", false},
      {"", "", true},                 // no digit: the empty password still runs
  };
  for (const auto& c : cas) {
    // Several runs so that both orders of the two points in the transcript occur.
    for (int essai = 0; essai < 4; ++essai) {
      SCOPED_TRACE(c.code_nous + " / " + c.mot_de_passe_reference);
      PairReference reference;
      auto message_reference = reference.debut(c.mot_de_passe_reference);
      // The reference message must already have our size and leading byte, or our side would
      // refuse it whatever the key.
      ASSERT_EQ(message_reference.size(), taille_message_spake2);
      EXPECT_EQ(message_reference[0], 0x53);

      auto nous = debut_spake2(c.code_nous);
      ASSERT_TRUE(nous.ok()) << nous.texte_erreur();
      auto cle_nous = fin_spake2(nous->etat, message_reference);
      ASSERT_TRUE(cle_nous.ok()) << cle_nous.texte_erreur();
      const std::string cle_reference = reference.fin(nous->message);
      // 64 hex characters are 32 key bytes, compared next with our key written as hex.
      ASSERT_EQ(cle_reference.size(), 64u);
      // The keys agree exactly when the two passwords agree after the digit filter.
      EXPECT_EQ(en_hex(cle_nous->vue()) == cle_reference, c.meme_cle);
    }
  }
}

TEST(Spake2, DeuxCotesDeCeProgrammeSAccordent) {
  struct Cas {
    std::string code_a;
    std::string code_b;
    bool meme_cle;
  };
  const std::vector<Cas> cas = {
      {"123456", "123456", true}, {"123456", "1 2-3 4.5 6", true}, {"123456", "123457", false}, {"", "abc", true}};
  for (const auto& c : cas) {
    auto a = debut_spake2(c.code_a);
    auto b = debut_spake2(c.code_b);
    ASSERT_TRUE(a.ok() && b.ok());
    // Two starts with the same code still give different messages, so each start carries its own
    // randomness.
    EXPECT_NE(a->message, b->message);
    auto cle_a = fin_spake2(a->etat, b->message);
    auto cle_b = fin_spake2(b->etat, a->message);
    ASSERT_TRUE(cle_a.ok() && cle_b.ok());
    // "" and "abc" both keep no digit, so both sides use the empty password and agree.
    EXPECT_EQ(cle_a->octets == cle_b->octets, c.meme_cle) << c.code_a << " / " << c.code_b;
  }
}

TEST(Spake2, MessageDuPairRefuse) {
  auto a = debut_spake2("123456");
  auto b = debut_spake2("123456");
  ASSERT_TRUE(a.ok() && b.ok());
  std::vector<unsigned char> bon(b->message.begin(), b->message.end());

  // Each variant breaks one rule: one byte short, one byte extra, a wrong leading byte, the
  // neutral point, and a value that is not canonical.
  std::vector<unsigned char> court(bon.begin(), bon.end() - 1);
  std::vector<unsigned char> long_(bon);
  long_.push_back(0);
  std::vector<unsigned char> autre_cote(bon);
  autre_cote[0] = 'A';
  std::vector<unsigned char> identite(33, 0);  // the neutral point: 1 then zeros
  identite[0] = 0x53;
  identite[1] = 1;
  std::vector<unsigned char> hors_courbe(bon);
  hors_courbe[1] ^= 0x01;  // almost surely not on the curve any more; checked below either way
  std::vector<unsigned char> non_canonique(33, 0xff);  // y ≥ p
  non_canonique[0] = 0x53;
  non_canonique[32] = 0x7f;

  const std::vector<std::vector<unsigned char>> refuses = {{}, court, long_, autre_cote, identite, non_canonique};
  for (const auto& m : refuses) EXPECT_FALSE(fin_spake2(a->etat, m).ok()) << en_hex(m);
  // The flipped bit only counts when libsodium confirms the point is off the curve.
  if (crypto_core_ed25519_is_valid_point(hors_courbe.data() + 1) != 1) {
    EXPECT_FALSE(fin_spake2(a->etat, hors_courbe).ok());
  }
  // The untouched message still gives a key, so the refused tries left the state of a usable.
  EXPECT_TRUE(fin_spake2(a->etat, bon).ok());
}

// A peer that sends the code's own point (it guessed the code) gets keys as for any other message, and
// they match neither another exchange nor a second try: nothing tells it its guess was right.
TEST(Spake2, PointDuCodeLuiMemeSansReponseParticuliere) {
  for (const char* code : {"123456", "000000"}) {
    SCOPED_TRACE(code);
    auto a = debut_spake2(code);
    auto b = debut_spake2(code);
    ASSERT_TRUE(a.ok() && b.ok());
    std::vector<unsigned char> devine(33);
    devine[0] = 0x53;
    // The leading byte is followed by the 32 bytes of the password point taken from a's own state.
    std::copy(a->etat.point_mdp.octets.begin(), a->etat.point_mdp.octets.end(), devine.begin() + 1);
    auto cle = fin_spake2(a->etat, devine);
    auto encore = fin_spake2(a->etat, devine);
    auto vraie = fin_spake2(b->etat, a->message);
    ASSERT_TRUE(cle.ok() && encore.ok() && vraie.ok());
    // Two calls with the same state and message give different keys, so a repeated guess sees no
    // stable answer.
    EXPECT_NE(cle->octets, encore->octets);
    EXPECT_NE(cle->octets, vraie->octets);
  }
}

TEST(Spake2, ScalaireDuMotDePasseCommeLaReference) {
  // Value printed by the reference library for the password "123456" (its pw_scalar attribute).
  const std::string attendu_decimal =
      "2068500508171551459763435228377381679810713647176111590801746788672287807293";
  CleSecrete w = scalaire_mot_de_passe("123456");
  // Little-endian bytes to decimal.
  std::vector<unsigned> chiffres{0};
  for (int i = 31; i >= 0; --i) {
    unsigned retenue = w.octets[static_cast<std::size_t>(i)];
    for (auto& d : chiffres) {
      unsigned v = d * 256 + retenue;
      d = v % 10;
      retenue = v / 10;
    }
    while (retenue) {
      chiffres.push_back(retenue % 10);
      retenue /= 10;
    }
  }
  std::string decimal;
  for (auto it = chiffres.rbegin(); it != chiffres.rend(); ++it) decimal += static_cast<char>('0' + *it);
  EXPECT_EQ(decimal, attendu_decimal);
}

// 200 draws give the pattern many chances to break: each code must be six ASCII digits.
TEST(CodeAppairage, SixChiffres) {
  for (int i = 0; i < 200; ++i) {
    const std::string code = code_appairage();
    ASSERT_EQ(code.size(), 6u) << code;
    for (char c : code) ASSERT_TRUE(c >= '0' && c <= '9') << code;
  }
  struct Cas {
    std::string tape;
    std::string mot_de_passe;
  };
  const std::vector<Cas> cas = {{"012345", "012345"}, {" 01 23 45 ", "012345"}, {"12-34a56", "123456"},
                                {"abc", ""},          {"", ""},                 {"٣12", "12"}};
  for (const auto& c : cas) EXPECT_EQ(mot_de_passe_du_code(c.tape), c.mot_de_passe) << c.tape;
}

}  // namespace
