/*
 * Tests sealing a secret under a protection code and the helpers around it: sealing and opening,
 * which error each kind of damage gives, key derivation from a typed code, the Base64 witness that
 * checks a code, and how codes are generated and normalised. As these cases show, a sealed block
 * is 51 bytes plus the secret. It starts with the 7 bytes "KVTSEC1". The salt follows at offset 7
 * and the nonce at offset 23, so the header ends at byte 35. The rest is 16 bytes longer than the
 * secret.
 */
#include <gtest/gtest.h>

#include "commun/base64.h"
#include "secret/code_protection.h"
#include "secret/scelle.h"
#include "secret/scelle_cas.h"
#include "support/support.h"

using kvt_test::code;
using kvt_test::octets;
using kvt_test::secret;
using kvt_test::texte;

TEST(Scelle, MatriceDOuverture) {
  auto scelle = sceller(code, octets(secret));
  ASSERT_TRUE(scelle.ok()) << scelle.texte_erreur();
  ASSERT_EQ(scelle->size(), 51 + secret.size());
  EXPECT_EQ(texte(Octets(scelle->begin(), scelle->begin() + 7)), "KVTSEC1");

  auto avec = [&](auto modifier) {
    Octets o = *scelle;
    modifier(o);
    return o;
  };
  // Thirty-five bytes is the header with nothing after it, and it still gets parsed, so it is
  // refused as a wrong code; thirty-four bytes is too short to parse and is refused as an invalid
  // file.
  Octets entete35(scelle->begin(), scelle->begin() + 35);
  Octets entete34(scelle->begin(), scelle->begin() + 34);
  struct Cas {
    const char* nom;
    std::string code;
    Octets scelle;
    const char* erreur;  // nullptr: opens to the secret
  };
  // Only a short header or a changed first byte is called an invalid file; a flipped byte in the
  // salt, the nonce or the last byte, or a lost last byte, is reported exactly as a wrong code is.
  std::vector<Cas> cas = {
      {"tel quel", code, *scelle, nullptr},
      {"minuscules et espaces", "  abcd ef23 ", *scelle, nullptr},
      {"sans tiret", "ABCDEF23", *scelle, nullptr},
      {"mauvais code", "ABCD-EF24", *scelle, "code de protection incorrect"},
      {"code vide", "", *scelle, "code de protection incorrect"},
      {"35 octets", code, entete35, "code de protection incorrect"},
      {"34 octets", code, entete34, "fichier chiffré invalide"},
      {"vide", code, {}, "fichier chiffré invalide"},
      {"premier octet", code, avec([](Octets& o) { o.front() ^= 1; }), "fichier chiffré invalide"},
      {"dernier octet", code, avec([](Octets& o) { o.back() ^= 1; }), "code de protection incorrect"},
      {"sel", code, avec([](Octets& o) { o[7] ^= 1; }), "code de protection incorrect"},
      {"nonce", code, avec([](Octets& o) { o[23] ^= 1; }), "code de protection incorrect"},
      {"tronque", code, avec([](Octets& o) { o.pop_back(); }), "code de protection incorrect"},
  };
  for (const auto& c : cas) {
    auto r = ouvrir_scelle(c.code, c.scelle);
    if (c.erreur) {
      ASSERT_FALSE(r.ok()) << c.nom;
      EXPECT_EQ(r.texte_erreur(), c.erreur) << c.nom;
    } else {
      ASSERT_TRUE(r.ok()) << c.nom << " : " << r.texte_erreur();
      EXPECT_EQ(texte(*r), secret) << c.nom;
    }
  }
}

TEST(Scelle, SelEtNonceNeufsAChaqueFois) {
  auto a = sceller(code, octets(secret));
  auto b = sceller(code, octets(secret));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);
  // Bytes 7 to 34 (salt and nonce) differ between two seals of the same text under the same code,
  // so each seal draws fresh ones.
  EXPECT_NE(Octets(a->begin() + 7, a->begin() + 35), Octets(b->begin() + 7, b->begin() + 35));
  EXPECT_EQ(texte(*ouvrir_scelle(code, *b)), secret);
  // An empty secret seals to the 51 bytes of overhead alone and opens back to nothing.
  auto vide = sceller(code, {});
  ASSERT_TRUE(vide.ok());
  EXPECT_EQ(vide->size(), 51u);
  auto ouvert = ouvrir_scelle(code, *vide);
  ASSERT_TRUE(ouvert.ok());
  EXPECT_TRUE(ouvert->empty());
}

TEST(Scelle, DerivationDeCle) {
  std::array<unsigned char, 16> sel{};
  sel[0] = 1;
  auto a = deriver_cle("abcd-ef23", sel);
  auto b = deriver_cle("ABCDEF23", sel);
  auto vide = deriver_cle("", sel);
  ASSERT_TRUE(a.ok() && b.ok() && vide.ok());
  // Both typed forms normalise to ABCDEF23 and so give the same key under the same salt, while the
  // empty code does not.
  EXPECT_EQ(a->octets, b->octets);
  EXPECT_NE(a->octets, vide->octets);
  sel[0] = 2;
  EXPECT_NE(a->octets, deriver_cle("ABCDEF23", sel)->octets);
}

TEST(Scelle, Temoin) {
  auto temoin = sceller_temoin(code);
  ASSERT_TRUE(temoin.ok()) << temoin.texte_erreur();
  // Sixty-four bytes make 21 full groups of three plus one leftover byte, so the Base64 is 22 × 4
  // = 88 characters ending in "==".
  EXPECT_EQ(temoin->size(), 88u);
  EXPECT_EQ(temoin->substr(86), "==");
  ASSERT_TRUE(depuis_base64(*temoin).has_value());
  EXPECT_EQ(depuis_base64(*temoin)->size(), 64u);

  // "KVT-TEMOIN-V2" is 13 bytes and seals to 51 + 13 = 64 bytes, so its Base64 has the same
  // 88-character shape as the witness; refusing it shows verifier_code checks what opens, not only
  // that it opens.
  auto autre_clair = sceller(code, octets("KVT-TEMOIN-V2"));
  ASSERT_TRUE(autre_clair.ok());
  struct Cas {
    const char* nom;
    std::string code;
    std::string temoin;
    bool accepte;
  };
  // The 86-character cut drops only the padding, so unpadded Base64 is refused.
  std::vector<Cas> cas = {
      {"bon code", code, *temoin, true},
      {"tape autrement", "abcd ef23", *temoin, true},
      {"mauvais code", "ABCD-EF33", *temoin, false},
      {"temoin vide", code, "", false},
      {"pas du Base64", code, "pas du base64 !", false},
      {"Base64 sans remplissage", code, temoin->substr(0, 86), false},
      {"autre texte scelle", code, en_base64(*autre_clair), false},
  };
  for (const auto& c : cas) EXPECT_EQ(verifier_code(c.code, c.temoin), c.accepte) << c.nom;
}

// Two hundred draws check the shape: nine characters with a dash at index 4, and none of I, L, O,
// 0 or 1.
TEST(CodeProtection, FormeEtAlphabet) {
  for (int i = 0; i < 200; ++i) {
    auto c = generer_code_protection();
    ASSERT_TRUE(c.ok()) << c.texte_erreur();
    ASSERT_EQ(c->size(), 9u);
    EXPECT_EQ((*c)[4], '-');
    for (std::size_t k = 0; k < 9; ++k) {
      if (k == 4) continue;
      EXPECT_NE(alphabet_code.find((*c)[k]), std::string_view::npos) << *c;
    }
    EXPECT_EQ(c->find_first_of("ILO01"), std::string::npos) << *c;
  }
}

// Traced through these cases, the alphabet has 31 symbols: 0 gives A, 30 gives 9, 31 gives A
// again, and 247 = 7 × 31 + 30 gives 9. Bytes 248 to 255 are skipped, so each symbol gets exactly
// 8 byte values. Output stops at voulus symbols or when the bytes run out, so "BA" is shorter than
// the 8 wanted.
TEST(CodeProtection, SansBiaisDeModulo) {
  struct Cas {
    std::vector<unsigned char> octets;
    std::size_t voulus;
    std::string attendu;
  };
  std::vector<Cas> cas = {
      {{0, 30, 31, 247}, 8, "A9A9"},
      {{248, 255, 1, 250, 62}, 8, "BA"},
      {{0, 1, 2, 3, 4}, 3, "ABC"},
      {{255, 254, 253, 252, 251, 250, 249, 248}, 8, ""},
  };
  for (const auto& c : cas) {
    std::string s;
    ajouter_symboles(s, c.octets, c.voulus);
    EXPECT_EQ(s, c.attendu);
  }
}

// In these cases, only ASCII letters and digits survive, with letters uppercased; dashes, spaces,
// tabs, accented letters, "_" and "/" are dropped.
TEST(CodeProtection, Normalisation) {
  struct Cas {
    const char* tape;
    const char* normal;
  };
  std::vector<Cas> cas = {
      {"ABCD-EF23", "ABCDEF23"}, {" abcd ef23\t", "ABCDEF23"}, {"é-à_ç/x9", "X9"}, {"", ""}, {"---", ""},
  };
  for (const auto& c : cas) EXPECT_EQ(normaliser_code(c.tape), c.normal) << c.tape;
}
