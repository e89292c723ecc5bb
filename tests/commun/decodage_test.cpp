#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commun/commandes.h"
#include "commun/cp850.h"
#include "commun/texte.h"

TEST(Decodage, SortieConsoleUtf8OuPage850) {
  struct Cas {
    std::string octets;
    std::string texte;
  };
  const std::vector<Cas> cas{
      {"", ""},
      {"Dossier C:\\Users", "Dossier C:\\Users"},
      {"\xC3\xA9", "é"},
      {"\x82", "é"},
      // One invalid sequence sends every byte through code page 850: three characters.
      {"\xC3\xA9\x82", "├®é"},
      {"\x82\xC3\xA9", "é├®"},
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},
      // Overlong form, encoded surrogate, past U+10FFFF, cut sequence: not UTF-8.
      {"\xC0\xAF", "└»"},
      {"\xED\xA0\x80", "ÝáÇ"},
      {"\xF4\x90\x80\x80", "¶ÉÇÇ"},
      {"R\xC3", "R├"},
      {"Fin\xFF", "Fin\xC2\xA0"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.octets);
    EXPECT_EQ(decoder_sortie_console(c.octets), c.texte);
  }
}

TEST(Decodage, Utf8AvecRemplacement) {
  const std::string r = "\xEF\xBF\xBD";
  struct Cas {
    std::string octets;
    std::string texte;
  };
  const std::vector<Cas> cas{
      {"", ""},
      {"café", "café"},
      {"a\x80" "b", "a" + r + "b"},
      {"\xE2\x82", r},
      {"\xF0\x9F\x98x", r + "x"},
      {"\xED\xA0\x80", r + r + r},
      {"\xC0\xAF", r + r},
      {"\xC3\xA9\x82", "é" + r},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.octets);
    EXPECT_EQ(utf8_avec_remplacement(c.octets), c.texte);
    EXPECT_EQ(utf8_valide(c.octets), c.octets == c.texte);
  }
}

TEST(Decodage, TablePage850PointsConnus) {
  struct Cas {
    unsigned char octet;
    char32_t point;
  };
  const std::vector<Cas> cas{
      {0x41, U'A'},     {0x80, U'\u00C7'}, {0x81, U'\u00FC'}, {0x82, U'\u00E9'},
      {0x83, U'\u00E2'}, {0xE1, U'\u00DF'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(static_cast<int>(c.octet));
    EXPECT_EQ(cp850_vers_unicode(c.octet), c.point);
  }
}
