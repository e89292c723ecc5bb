/*
 * Checks the direct message writer and the compact readers against the general JSON tree.
 * texte_message must give the same bytes as ecrire_json_compact for file announcements and
 * end-of-file messages, including unusual doubles, extreme sizes and paths that need escaping.
 * lire_fichier_compact and lire_fin_fichier_compact must read back what was written, with times
 * equal bit for bit, and must return nothing for any text outside the exact compact shape, leaving
 * it to the general reader. Wherever the direct reader accepts a text, lire_json must read the
 * same fields from it.
 */
#include "reseau/messages.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Bitwise comparison tells -0.0 from 0.0, which == treats as equal, so a sign lost in writing or
// reading is caught.
bool memes_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Built once as a static. The cases cover a missing time (null), the largest 64-bit size, negative
// zero, the smallest positive double, a very large exponent and a time too large to keep every
// integer digit.
const std::vector<MessageFichier>& annonces() {
  static const std::vector<MessageFichier> cas = {
      {1734234567.0, "Documents/a.txt", "fichier", 8192},
      {1734234567.1234567, "Documents/été/ça ü€𝄞.doc", "fichier", 0},
      {std::nullopt, "x", "fichier", std::numeric_limits<std::uint64_t>::max()},
      {0.0, "a", "fichier", 1},
      {-1.5, "a", "fichier", 1},
      {-0.0, "a", "fichier", 1},
      {1e20, "a", "fichier", 1},
      {5e-324, "a", "fichier", 1},
      {123456789012345678.0, "a", "fichier", 1},
      // Written through the tree: escapes, control bytes, invalid UTF-8.
      {1.0, "a\"b", "fichier", 1},
      {1.0, "a\\b", "fichier", 1},
      {1.0, "a\tb\x01", "fichier", 1},
      {1.0, "", "fichier", 1},
  };
  return cas;
}

TEST(Messages, TexteDirectIdentiqueAuJsonCompact) {
  for (const auto& m : annonces()) {
    auto direct = texte_message(m);
    auto arbre = ecrire_json_compact(m);
    // Both writers must succeed before their texts are compared; a failure stops this test.
    ASSERT_TRUE(direct.ok() && arbre.ok()) << m.rel;
    EXPECT_EQ(*direct, *arbre) << m.rel;
  }
  // End-of-file messages in both states, with a 64-character hash, an empty hash and one holding a
  // quote, a backslash and a newline.
  for (const bool complet : {true, false})
    for (const std::string& hash : {std::string(64, 'a'), std::string(), std::string("é\"\\\n")}) {
      const MessageFinFichier m{complet, hash, "fin_fichier"};
      auto direct = texte_message(m);
      auto arbre = ecrire_json_compact(m);
      ASSERT_TRUE(direct.ok() && arbre.ok()) << hash;
      EXPECT_EQ(*direct, *arbre) << hash;
    }
  // Invalid UTF-8 fails as the tree's writer fails.
  const MessageFichier invalide{1.0, "a\xff", "fichier", 1};
  // Only success or failure is compared, not the error text.
  EXPECT_EQ(texte_message(invalide).ok(), ecrire_json_compact(invalide).ok());
}

// Every text the direct reader takes, the general reader reads to the same fields.
void comme_le_lecteur_general(const std::string& texte, const MessageFichier& lu) {
  auto general = lire_json<nlohmann::json>(texte);
  ASSERT_TRUE(general.ok()) << texte;
  EXPECT_EQ((*general)["rel"].get<std::string>(), lu.rel) << texte;
  EXPECT_EQ((*general)["t"].get<std::string>(), "fichier") << texte;
  EXPECT_EQ((*general)["taille"].get<std::uint64_t>(), lu.taille) << texte;
  if (lu.mtime) {
    // Bit-for-bit equality means the direct reader must round a number exactly as the library
    // does.
    EXPECT_TRUE(memes_bits((*general)["mtime"].get<double>(), *lu.mtime)) << texte;
  } else {
    EXPECT_TRUE((*general)["mtime"].is_null()) << texte;
  }
}

TEST(Messages, LectureDirecteDesTextesEcrits) {
  for (const auto& m : annonces()) {
    auto texte = texte_message(m);
    ASSERT_TRUE(texte.ok());
    auto lu = lire_fichier_compact(*texte);
    // Paths holding a quote, a backslash, a tab or byte 0x01 need escapes in JSON, so the direct
    // reader must decline them; all other cases, the non-ASCII path and the empty path included,
    // must be read directly.
    const bool tel_quel = m.rel.find_first_of("\"\\\t\x01") == std::string::npos;
    // Texts with escapes are left to the general reader.
    ASSERT_EQ(lu.has_value(), tel_quel) << *texte;
    if (!lu) continue;
    EXPECT_EQ(lu->rel, m.rel);
    EXPECT_EQ(lu->taille, m.taille);
    ASSERT_EQ(lu->mtime.has_value(), m.mtime.has_value());
    if (m.mtime) {
      EXPECT_TRUE(memes_bits(*lu->mtime, *m.mtime)) << *texte;
    }
    comme_le_lecteur_general(*texte, *lu);
  }
  // A 64-character hash in lowercase hex, with complet both true and false.
  for (const bool complet : {true, false}) {
    const std::string hash(64, 'f');
    auto texte = texte_message(MessageFinFichier{complet, hash, "fin_fichier"});
    ASSERT_TRUE(texte.ok());
    auto lu = lire_fin_fichier_compact(*texte);
    ASSERT_TRUE(lu.has_value()) << *texte;
    EXPECT_EQ(lu->complet, complet);
    EXPECT_EQ(lu->hash, hash);
  }
}

TEST(Messages, LectureDirecteAccepteLesNombresDuJson) {
  struct Cas {
    std::string mtime;
    double attendu;
  };
  // Integers with no fraction, exponent forms and an integer one past the 64-bit maximum must all
  // be taken as times; the last one has to read as a double, not fail as an integer would.
  const std::vector<Cas> cas = {{"5", 5.0}, {"-2", -2.0}, {"1E+2", 100.0}, {"2.5e-3", 2.5e-3},
                                {"18446744073709551616", 18446744073709551616.0}};
  for (const auto& c : cas) {
    const std::string texte = "{\"mtime\":" + c.mtime + ",\"rel\":\"a\",\"t\":\"fichier\",\"taille\":7}";
    auto lu = lire_fichier_compact(texte);
    ASSERT_TRUE(lu && lu->mtime) << texte;
    EXPECT_TRUE(memes_bits(*lu->mtime, c.attendu)) << texte;
    comme_le_lecteur_general(texte, *lu);
  }
}

TEST(Messages, LectureDirecteLaisseLesAutresFormesAuLecteurGeneral) {
  // The one accepted shape: no whitespace, keys in the order mtime, rel, t, taille, and no other
  // key.
  const std::string bon = "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}";
  ASSERT_TRUE(lire_fichier_compact(bon).has_value());
  // Each text departs from that shape in one way: truncation, trailing space or content,
  // whitespace, key order, an extra key, another t, escapes or a raw newline in the path, invalid
  // UTF-8, an unquoted value, a leading zero, a negative, fractional or overflowing size,
  // malformed or out-of-range numbers, or a quoted time.
  const std::vector<std::string> fichiers = {
      "",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12} ",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}{}",
      "{ \"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"rel\":\"a/b\",\"mtime\":1.5,\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12,\"x\":1}",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fin\",\"taille\":12}",
      "{\"mtime\":1.5,\"rel\":\"a\\/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1.5,\"rel\":\"a\nb\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1.5,\"rel\":\"a\xff\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1.5,\"rel\":\"a\xc3\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1.5,\"rel\":\"\xed\xa0\x80\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1.5,\"rel\":a,\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":012}",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":-1}",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":1.0}",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":18446744073709551616}",
      "{\"mtime\":1.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":}",
      "{\"mtime\":01,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1.,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":.5,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":+1,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1e,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":1e999,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":-,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":NaN,\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
      "{\"mtime\":\"1\",\"rel\":\"a/b\",\"t\":\"fichier\",\"taille\":12}",
  };
  // Only the direct reader's refusal is checked here; whether the general reader accepts these
  // texts is not tested.
  for (const auto& texte : fichiers) EXPECT_FALSE(lire_fichier_compact(texte).has_value()) << texte;

  // The end-of-file reader refuses a number for complet, trailing space, an escaped hash, another
  // t, other key order, a missing t and a misspelled literal.
  const std::vector<std::string> fins = {
      "{\"complet\":1,\"hash\":\"ab\",\"t\":\"fin_fichier\"}",
      "{\"complet\":true,\"hash\":\"ab\",\"t\":\"fin_fichier\"} ",
      "{\"complet\":true,\"hash\":\"a\\u0062\",\"t\":\"fin_fichier\"}",
      "{\"complet\":true,\"hash\":\"ab\",\"t\":\"fichier\"}",
      "{\"hash\":\"ab\",\"complet\":true,\"t\":\"fin_fichier\"}",
      "{\"complet\":true,\"hash\":\"ab\"}",
      "{\"complet\":truex,\"hash\":\"ab\",\"t\":\"fin_fichier\"}",
  };
  for (const auto& texte : fins) EXPECT_FALSE(lire_fin_fichier_compact(texte).has_value()) << texte;
}

}  // namespace
