/*
 * Tests the text helpers: human-readable sizes, slugs, date display, full Unicode lower-casing,
 * and case-insensitive order for strings and directory entries. It also covers UTF-8 checking and
 * repair, UTF-16LE conversion, text made fit for display, and joining with a separator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "commun/texte.h"
#include "socle/utf8.h"
#include "support/support.h"

TEST(Texte, TailleLisible) {
  struct Cas {
    std::uint64_t octets;
    const char* attendu;
  };
  // Units are 1024-based, with one decimal and a comma. 1280 is exactly 1.25 Ko and rounds to 1,2;
  // 1792 is 1.75 Ko and rounds to 1,8. 1048575 is still under 1048576 and so prints as 1024,0 Ko.
  // To is the last unit: 2^64 / 2^40 = 16777216.
  const Cas cas[] = {
      {0, "0 o"},
      {512, "512 o"},
      {1023, "1023 o"},
      {1024, "1,0 Ko"},
      {1280, "1,2 Ko"},  // 1.25: exact half to the even digit
      {1536, "1,5 Ko"},
      {1792, "1,8 Ko"},  // 1.75: exact half to the even digit
      {1048575, "1024,0 Ko"},
      {1048576, "1,0 Mo"},
      {5368709120ull, "5,0 Go"},
      {1099511627776ull, "1,0 To"},
      {std::numeric_limits<std::uint64_t>::max(), "16777216,0 To"},
  };
  for (const auto& c : cas) EXPECT_EQ(taille_lisible(c.octets), c.attendu) << c.octets;
}

TEST(Texte, EnSlug) {
  struct Cas {
    const char* texte;
    const char* attendu;
  };
  // Each run of characters that are neither letters, digits nor '_' becomes one hyphen, and
  // hyphens at either end are dropped. So "  Mes documents (2)  " gives "Mes-documents-2".
  const Cas cas[] = {
      {"Jean Dupont", "Jean-Dupont"},
      {"  Mes documents (2)  ", "Mes-documents-2"},
      {"Élodie_B.", "Élodie_B"},
      {"--", ""},
      {".,;!?()", ""},
      {"", ""},
      {"a--b", "a-b"},
      {"Çà et là ½ ٣", "Çà-et-là-½-٣"},  // non-ASCII letters and numbers stay
      {"prix 5 € net", "prix-5-net"},        // a symbol is not kept
      {"a\xff" "b", "a-b"},                  // an invalid byte is not a character
  };
  for (const auto& c : cas) EXPECT_EQ(en_slug(c.texte), c.attendu) << c.texte;
}

TEST(Texte, DateAffichage) {
  struct Cas {
    const char* texte;
    const char* attendu;
  };
  // The first 16 characters are kept and 'T' becomes a space: "2024-05-01T14:30:00" is cut to
  // "2024-05-01T14:30", then shown as "2024-05-01 14:30".
  const Cas cas[] = {
      {"2024-05-01T14:30:00", "2024-05-01 14:30"},
      {"2024-05-01T14:30:00.123+02:00", "2024-05-01 14:30"},
      {"2024T05", "2024 05"},
      {"", ""},
      {"éééééééééééééééééééé", "éééééééééééééééé"},  // characters, not bytes
  };
  for (const auto& c : cas) EXPECT_EQ(date_affichage(c.texte), c.attendu) << c.texte;
}

TEST(Texte, Minuscules) {
  struct Cas {
    const char* texte;
    const char* attendu;
  };
  const Cas cas[] = {
      {"C:\\Users\\BOB", "c:\\users\\bob"},
      {"ÉLODIE À L'ÎLE", "élodie à l'île"},
      {"ΟΔΟΣ", "οδος"},  // final sigma
      {"İ", "i\xCC\x87"},  // full lower-casing, not Turkish
  };
  for (const auto& c : cas) EXPECT_EQ(minuscules(c.texte), c.attendu) << c.texte;
}

TEST(Texte, OrdreSansCasse) {
  struct Cas {
    const char* a;
    const char* b;
    bool avant;
  };
  const Cas cas[] = {
      {"alice", "Bob", true},
      {"Bob", "alice", false},
      {"Émile", "émile", false},  // equal once lower-cased
      {"émile", "Émile", false},
      {"Zoé", "ÉLODIE", true},    // 'z' < 'é' in byte order
      {"Élodie", "émilie", true},
      {"ab", "AB c", true},       // a proper prefix first
      {"", "a", true},
  };
  for (const auto& c : cas) EXPECT_EQ(ordre_sans_casse(c.a, c.b), c.avant) << c.a << " / " << c.b;

  std::vector<std::string> noms = {"émile", "Bob", "Émile", "alice", "ÉLODIE"};
  std::stable_sort(noms.begin(), noms.end(), [](const auto& a, const auto& b) { return ordre_sans_casse(a, b); });
  EXPECT_EQ(noms, (std::vector<std::string>{"alice", "Bob", "ÉLODIE", "émile", "Émile"}));
}

TEST(Texte, OrdreNomsSansCasse) {
  kvt_test::DossierTemporaire d;
  // Names go through chemin_utf8 and come back through texte_chemin. Entries are ordered by file
  // name with ordre_noms_sans_casse.
  for (const char* nom : {"Émile", "alice", "Bob"}) std::filesystem::create_directory(d.chemin / chemin_utf8(nom));
  std::vector<std::filesystem::directory_entry> entrees(std::filesystem::directory_iterator(d.chemin), {});
  std::stable_sort(entrees.begin(), entrees.end(), ordre_noms_sans_casse);
  std::vector<std::string> noms;
  for (auto& e : entrees) noms.push_back(texte_chemin(e.path().filename()));
  EXPECT_EQ(noms, (std::vector<std::string>{"alice", "Bob", "Émile"}));
}

TEST(Texte, Utf8) {
  struct Cas {
    std::string octets;
    bool valide;
    std::string remplace;
  };
  // utf8_avec_remplacement writes one replacement character per rejected byte, so the encoded
  // surrogate gives three and the overlong form two.
  const Cas cas[] = {
      {"Élodie", true, "Élodie"},
      {"", true, ""},
      {"a\xff" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xc3", false, "\xEF\xBF\xBD"},                            // cut sequence
      {"\xed\xa0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"\xc0\xaf", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong '/'
  };
  for (const auto& c : cas) {
    EXPECT_EQ(utf8_valide(c.octets), c.valide) << c.octets;
    EXPECT_EQ(utf8_avec_remplacement(c.octets), c.remplace) << c.octets;
  }
}

TEST(Texte, Utf16VersUtf8) {
  struct Cas {
    std::string octets;
    std::string attendu;
  };
  // Input is little-endian UTF-16 bytes. An unpaired surrogate becomes one replacement character
  // and a trailing odd byte is dropped.
  const std::vector<Cas> cas = {
      {std::string("a\0\xE9\0", 4), "aé"},
      {std::string("=\xD8\0\xDE", 4), "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::string("=\xD8" "a\0", 4), "\xEF\xBF\xBD" "a"},   // a lone high surrogate
      {std::string("\0\xDE", 2), "\xEF\xBF\xBD"},            // a lone low surrogate
      {std::string("a\0b", 3), "a"},                         // odd last byte dropped
  };
  for (const auto& c : cas) EXPECT_EQ(utf16le_vers_utf8(c.octets), c.attendu);
}

TEST(Texte, TexteAffichable) {
  EXPECT_EQ(texte_affichable("Élodie"), "Élodie");
  // The line feed, the DEL byte and the invalid byte are each replaced.
  EXPECT_EQ(texte_affichable(std::string("a\nb\x7f\xff", 5)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Texte, JoindreTextes) {
  struct Cas {
    std::vector<std::string> textes;
    std::string attendu;
  };
  // An empty list gives "", and an empty first text still gets its separator.
  const Cas cas[] = {{{}, ""}, {{"a"}, "a"}, {{"a", "b", "c"}, "a, b, c"}, {{"", "b"}, ", b"}};
  for (const auto& c : cas) EXPECT_EQ(joindre_textes(c.textes, ", "), c.attendu) << c.attendu;
}
