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
  const std::string nbsp = "\xC2\xA0", ideo = "\xE3\x80\x80", nel = "\xC2\x85";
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
    const std::u8string u8 = chemin.u8string();  // the standard library's own reading of the path
    EXPECT_EQ(std::string(u8.begin(), u8.end()), nom);
    EXPECT_EQ(texte_chemin(chemin), nom);
    EXPECT_EQ(chemin_utf8(texte_natif_chemin(chemin)), chemin);
    EXPECT_EQ(dossier / nom, dossier.chemin / chemin);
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
  std::sort(relus.begin(), relus.end());
  std::vector<std::string> attendus = noms;
  std::sort(attendus.begin(), attendus.end());
  EXPECT_EQ(relus, attendus);
}
