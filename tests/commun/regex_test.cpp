#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "commun/regex.h"

TEST(Regex, Dialecte) {
  struct Cas {
    std::string motif;
    std::string texte;
    bool attendu;
  };
  const Cas cas[] = {
      {R"(^\d+$)", "١٢٣", true},          // \d is any Unicode decimal digit
      {R"(\bété\b)", "un été chaud", true},  // \b is a Unicode word boundary
      {R"(\bt\b)", "été", false},
      {R"(^bonjour$)", "bonjour\n", false},  // '$' only at the very end
      {R"(^bonjour$)", "bonjour", true},
      {R"(a.b)", "a\nb", false},  // '.' is anything but a line feed
      {R"(a.b)", "a\rb", true},
      {R"(a.b)", "aéb", true},  // '.' is one character, not one byte
      {R"(^b)", "a\nb", false},  // '^' only at the start of the text
      {R"(Abc)", "abc", false},  // case-sensitive
      {R"((?i)ÉTÉ)", "été", true},
      {R"(x)", "a\xFF x", true},  // an ill-formed byte does not stop the search
      {R"(^$)", "", true},
      {"", "abc", true},
  };
  for (const auto& c : cas) {
    Motif m = compiler_motif(c.motif);
    ASSERT_TRUE(motif_valide(m)) << c.motif;
    EXPECT_EQ(correspond(m, c.texte), c.attendu) << c.motif << " / " << c.texte;
  }
}

TEST(Regex, MotifInvalideNeCorrespondJamais) {
  Motif m = compiler_motif("(abc");
  EXPECT_FALSE(motif_valide(m));
  EXPECT_FALSE(correspond(m, "(abc"));
  EXPECT_FALSE(chercher_motif(m, "abc").has_value());
  EXPECT_EQ(remplacer_motif(m, "abc", "x"), "abc");
  std::string_view motifs[] = {"a", "(", "b"};
  auto liste = compiler_motifs(motifs);
  ASSERT_EQ(liste.size(), 2u);
  EXPECT_TRUE(correspond(liste[1], "b"));
}

TEST(Regex, Remplacement) {
  struct Cas {
    std::string motif, texte, remplacement, attendu;
  };
  const Cas cas[] = {
      {R"(\(.*?\))", "a (b) c (d)", " ", "a   c  "},
      {R"([^a-z]+)", "--ab..cd--", " ", " ab cd "},
      {R"(x*)", "abc", "-", "-a-b-c-"},  // empty matches, one per position
      {R"(é*)", "aé", "-", "-a-"},
      {R"(\$)", "a$b", "$1\\", "a$1\\b"},  // the replacement is literal
      {R"(z)", "", "-", ""},
  };
  for (const auto& c : cas)
    EXPECT_EQ(remplacer_motif(compiler_motif(c.motif), c.texte, c.remplacement), c.attendu) << c.motif;
}

TEST(Regex, Groupes) {
  Motif m = compiler_motif(R"((?:VEN|VID)_([0-9A-Fa-f]{4})(x)?)");
  auto t = chercher_motif(m, R"(PCI\VEN_8086&DEV_1234)");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->debut, 4u);
  EXPECT_EQ(t->fin, 12u);
  ASSERT_EQ(t->groupes.size(), 3u);
  EXPECT_EQ(t->groupes[0], "VEN_8086");
  EXPECT_EQ(t->groupes[1], "8086");
  EXPECT_FALSE(t->groupes[2].has_value());
  EXPECT_FALSE(chercher_motif(m, "VEN_8086", 1).has_value());
}

// A static table built on first use from several threads at once, then matched concurrently.
static const std::vector<Motif>& table_partagee() {
  static const std::vector<Motif> table = [] {
    std::string_view textes[] = {R"(^kb\d{6,})", R"(\b(driver|pilote)s?$)", R"(\bv?\d+(\.\d+)+\b)"};
    return compiler_motifs(textes);
  }();
  return table;
}

TEST(Regex, PartageEntreThreads) {
  std::vector<std::thread> fils;
  std::vector<int> trouves(8, 0);
  for (int i = 0; i < 8; ++i) {
    fils.emplace_back([i, &trouves] {
      for (int k = 0; k < 200; ++k) {
        const auto& t = table_partagee();
        if (correspond(t[0], "kb5034441") && correspond(t[1], "realtek drivers") &&
            remplacer_motif(t[2], "gimp 2.10.36", "") == "gimp ")
          ++trouves[i];
      }
    });
  }
  for (auto& f : fils) f.join();
  for (int n : trouves) EXPECT_EQ(n, 200);
}
