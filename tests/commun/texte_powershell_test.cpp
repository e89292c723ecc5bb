/*
 * Tests texte_powershell, which wraps a text in single quotes for a PowerShell script. Every
 * single-quote character in the text, whether ASCII or one of four typographic ones, is doubled.
 * Everything else, including $, backquotes and double quotes, is left as is. lire_chaine_simple
 * reads the result back the way PowerShell's tokenizer does, to check that the string closes
 * exactly at its end and yields the original text.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "commun/texte_powershell.h"

namespace {

constexpr std::array<std::string_view, 5> apostrophes = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

// Returns the byte length of the quote character starting at i, or 0 if there is none: 1 for ', 3
// for each typographic one in UTF-8.
std::size_t apostrophe_en(std::string_view t, std::size_t i) {
  for (auto a : apostrophes)
    if (t.substr(i, a.size()) == a) return a.size();
  return 0;
}

// Reads one single-quoted string the way PowerShell's tokenizer does: any single-quote character opens
// and closes it, and two of them in a row stand for the second one. Returns the value and where it ended.
std::pair<std::string, std::size_t> lire_chaine_simple(std::string_view t) {
  std::size_t i = apostrophe_en(t, 0);
  EXPECT_GT(i, 0u);
  std::string valeur;
  while (i < t.size()) {
    if (std::size_t n = apostrophe_en(t, i)) {
      // Two quotes in a row keep the second one, so 'd''Anne' reads as d'Anne.
      if (std::size_t m = apostrophe_en(t, i + n)) {
        valeur.append(t.substr(i + n, m));
        i += n + m;
        continue;
      }
      return {valeur, i + n};
    }
    valeur.push_back(t[i++]);
  }
  // npos means no closing quote was found.
  return {valeur, std::string_view::npos};
}

}  // namespace

TEST(TextePowershell, ApostrophesDoubleesLeResteTelQuel) {
  struct Cas {
    std::string texte, attendu;
  };
  const std::vector<Cas> cas = {
      {"", "''"},
      {"HP LaserJet", "'HP LaserJet'"},
      {"d'Anne", "'d''Anne'"},
      {"Anne’s", "'Anne’’s'"},
      {"‘a‚b‛", "'‘‘a‚‚b‛‛'"},
      {"\"x\" “y” „z $env:USERNAME `n $(Stop-Computer)", "'\"x\" “y” „z $env:USERNAME `n $(Stop-Computer)'"},
  };
  for (const auto& c : cas) EXPECT_EQ(texte_powershell(c.texte), c.attendu) << c.texte;
}

TEST(TextePowershell, AucunCaractereNeFermeLaChaine) {
  const std::vector<std::string> textes = {
      "simple", "'; Remove-Item C:\\ -Recurse; '", "’; Stop-Computer; ‘", "a''b", "’’’", "x‚", "‛", "fin'",
      "ligne\r\nligne", "é”„“\"",
  };
  for (const auto& t : textes) {
    const std::string cite = texte_powershell(t);
    const auto [valeur, fin] = lire_chaine_simple(cite);
    // The closing quote must be the last character: nothing after it is left outside the string.
    EXPECT_EQ(fin, cite.size()) << cite;
    EXPECT_EQ(valeur, t) << cite;
  }
}
