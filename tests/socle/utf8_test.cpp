#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "socle/utf8.h"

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
