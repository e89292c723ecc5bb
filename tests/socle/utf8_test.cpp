/*
 * Tests the UTF-8 helpers: trimming and splitting on Unicode white space, taking the first
 * characters by count rather than by bytes, converting between UTF-8 and UTF-16 with U+FFFD for
 * bad input, round trips of file names through the file system, and turning text into one safe,
 * bounded line. Ill-formed bytes behave differently across these helpers. The trimming helpers
 * keep them as characters, while the converters and the one-line text replace them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "socle/utf8.h"
#include "support/support.h"

TEST(Utf8, RognerMotsPremiersCaracteres) {
  struct Cas {
    std::string texte;
    std::string rogne;
    std::vector<std::string> mots;
    std::string deux_premiers;
  };
  // No-break space, ideographic space and NEL are Unicode white space, so they trim and split like
  // ASCII spaces.
  const std::string nbsp = "\xC2\xA0", ideo = "\xE3\x80\x80", nel = "\xC2\x85";
  // Counting is by character. In " \xC3(\xFF " the lone \xC3 is one character, so the first two
  // are " \xC3". In "\xE2\x82 x" the cut two-byte sequence is a single character followed by the
  // space.
  const std::vector<Cas> cas{
      {"", "", {}, ""},
      {" \t\r\n\v\f", "", {}, " \t"},
      {nbsp + "été" + ideo, "été", {"été"}, nbsp + "é"},
      {"a" + nel + "b  c", "a" + nel + "b  c", {"a", "b", "c"}, "a" + nel},
      // An ill-formed sequence is not white space and counts as one character.
      {" \xC3(\xFF ", "\xC3(\xFF", {"\xC3(\xFF"}, " \xC3"},
      {"\xE2\x82 x", "\xE2\x82 x", {"\xE2\x82", "x"}, "\xE2\x82 "},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(rogner(c.texte), c.rogne) << c.texte;
    std::vector<std::string> m;
    for (auto v : mots(c.texte)) m.emplace_back(v);
    EXPECT_EQ(m, c.mots) << c.texte;
    EXPECT_EQ(premiers_caracteres(c.texte, 2), c.deux_premiers) << c.texte;
  }
  // U+2009 (thin space) has the White_Space property.
  EXPECT_TRUE(espace_unicode(0x2009));
  EXPECT_FALSE(espace_unicode(0x200B));  // zero width space is not White_Space
  EXPECT_FALSE(espace_unicode(U'x'));
}

TEST(Utf8, ConversionsUtf16) {
  struct Cas {
    std::string utf8;
    std::u16string utf16;
    std::string retour;  // the UTF-8 text the UTF-16 gives back
  };
  const std::string remplace = "\xEF\xBF\xBD";
  // A cut four-byte sequence gives one U+FFFD. An encoded surrogate (ED A0 80) gives three, one
  // per byte.
  const std::vector<Cas> cas{
      {"", u"", ""},
      {"a é\\\"", u"a \u00E9\\\"", "a é\\\""},
      {"\xF0\x9F\x98\x80!", u"\xD83D\xDE00!", "\xF0\x9F\x98\x80!"},  // a surrogate pair
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"a\xFF" "b", u"a\xFFFD" "b", "a" + remplace + "b"},
      {"\xF0\x9F\x98", u"\xFFFD", remplace},   // cut sequence
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", remplace + remplace + remplace},  // encoded surrogate
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8_vers_utf16(c.utf8), c.utf16);
    EXPECT_EQ(utf16_vers_utf8(c.utf16), c.retour);
  }
  // Unpaired surrogates on the UTF-16 side.
  EXPECT_EQ(utf16_vers_utf8(u"\xD83Dx"), remplace + "x");
  EXPECT_EQ(utf16_vers_utf8(u"x\xDE00"), "x" + remplace);
  EXPECT_EQ(utf16_vers_utf8(u"\xDE00\xD83D"), remplace + remplace);
}

// A name goes to the system and comes back as the same text, whatever the system's code page.
TEST(Utf8, CheminsNommesEtRelus) {
  kvt_test::DossierTemporaire dossier;
  const std::vector<std::string> noms{"Élodie été", "\xF0\x9F\x98\x80", "a b", "Ωmega.txt"};
  for (const auto& nom : noms) {
    SCOPED_TRACE(nom);
    const std::filesystem::path chemin = chemin_utf8(nom);
    // The u8string check reads the path without going through chemin_utf8, so the name must
    // survive whatever narrow encoding the system uses.
    const std::u8string u8 = chemin.u8string();  // the standard library's own reading of the path
    EXPECT_EQ(std::string(u8.begin(), u8.end()), nom);
    EXPECT_EQ(texte_chemin(chemin), nom);
    EXPECT_EQ(chemin_utf8(texte_natif_chemin(chemin)), chemin);
    EXPECT_EQ(dossier / nom, dossier.chemin / chemin);
    // Each file holds its own name, so when it is read back from the directory its contents can be
    // matched against the name the system returns.
    std::ofstream(dossier / nom) << nom;
  }
  std::vector<std::string> relus;
  for (const auto& e : std::filesystem::directory_iterator(dossier.chemin)) {
    relus.push_back(texte_chemin(e.path().filename()));
    std::ifstream f(e.path());
    std::string contenu;
    std::getline(f, contenu);
    EXPECT_EQ(contenu, relus.back());
  }
  // Both lists are sorted because directory_iterator gives no set order.
  std::sort(relus.begin(), relus.end());
  std::vector<std::string> attendus = noms;
  std::sort(attendus.begin(), attendus.end());
  EXPECT_EQ(relus, attendus);
}

// Checks texte_sur_une_ligne. Line breaks, tabs and Unicode separators become one space each, with
// "\r\n" counting as one. Other control characters, direction marks and zero-width characters are
// removed, and ill-formed bytes become U+FFFD. The result holds at most max characters, with the
// trailing "…" counting as one.
TEST(Utf8, TexteSurUneLigne) {
  struct Cas {
    const char* nom;
    std::string texte;
    std::size_t max;
    std::string attendu;
  };
  const std::string rlo = "\u202E", lri = "\u2066", pdi = "\u2069", zwsp = "\u200B", zwj = "\u200D",
                    bom = "\uFEFF", shy = "\u00AD", lsep = "\u2028", psep = "\u2029", nel = "\u0085";
  // Only the ESC byte of "\x1B[31m" is removed, so "[31m" stays as plain text. With max 3,
  // "ab\r\ncd" would be "ab cd", so it is cut to "ab…".
  const std::vector<Cas> cas{
      {"vide", "", 10, ""},
      {"court, accents et emoji gardés", "Élodie — 😀", 20, "Élodie — 😀"},
      {"sauts de ligne", "a\nb\r\nc\rd\te\vf\fg", 50, "a b c d e f g"},
      {"deux sauts, deux espaces", "a\n\nb", 10, "a  b"},
      {"séparateurs Unicode", "a" + lsep + "b" + psep + "c" + nel + "d", 10, "a b c d"},
      {"autres contrôles retirés", std::string("a\0b\x1B[31mc\x7F", 10) + "d\u0090", 20, "ab[31mcd"},
      {"renversement de sens retiré", "facture" + rlo + "fdp.exe", 30, "facturefdp.exe"},
      {"isolats et marques retirés", lri + "x" + pdi + "\u200E\u200Fy\u061C", 10, "xy"},
      {"largeur nulle retirée", "a" + zwsp + "b" + zwj + "c" + bom + "d" + shy + "e\u2060", 10, "abcde"},
      {"séquence mal formée", "a\xFF" "b\xC3", 10, "a\uFFFDb\uFFFD"},
      {"coupé avec …", "abcdefghij", 5, "abcd…"},
      {"pile à la limite", "abcde", 5, "abcde"},
      {"coupé en caractères, pas en octets", "ééééééé", 4, "ééé…"},
      {"un saut compte un caractère", "ab\r\ncd", 3, "ab…"},
      {"texte fait de caractères retirés", std::string(3000, '\x01') + "fin", 10, "…"},
  };
  for (const auto& c : cas) EXPECT_EQ(texte_sur_une_ligne(c.texte, c.max), c.attendu) << c.nom;
  // A megabyte costs only its beginning.
  const std::string grand(1 << 20, 'x');
  // The result is 299 "x" plus "…", 300 characters in all.
  EXPECT_EQ(texte_sur_une_ligne(grand, 300), std::string(299, 'x') + "…");
}
