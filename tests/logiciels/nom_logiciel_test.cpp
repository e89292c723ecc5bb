/*
 * Checks the key that cle_nom_logiciel derives from a software display name, and the noise test
 * est_bruit with its 38 pattern texts. It also checks that both give the same answers when first
 * called from several threads at once. Each table row pairs an input with the expected result, and
 * the failing input is streamed with each expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "logiciels/nom_logiciel.h"

TEST(NomLogiciel, Cles) {
  struct Cas {
    std::string nom;
    std::string cle;
  };
  // The rows show how the key is built. Text in parentheses goes, dotted versions (with or without
  // a v) go, and letters are folded to lowercase ASCII. Other punctuation except + becomes one
  // space. So "GIMP 2.10.36-1" loses "2.10.36", its hyphen turns into a space, and "gimp 1" is
  // left; plain numbers such as "8", "391" or "2015 2022" stay.
  const Cas cas[] = {
      {"Mozilla Firefox (x64 fr)", "mozilla firefox"},
      {"Mozilla Firefox 128.0", "mozilla firefox"},
      {"7-Zip 23.01 (x64)", "7 zip"},
      {"Notepad++ (64-bit x64)", "notepad++"},
      {"Adobe Acrobat Reader DC - Français", "adobe acrobat reader dc francais"},
      {"WinRAR 6.24 (64 bits)", "winrar"},
      {"Outil 8 Update 391 (64-bit)", "outil 8 update 391"},
      {"GIMP 2.10.36-1", "gimp 1"},
      {"Paint.NET", "paint net"},
      {"Éditeur V3.1 Pro", "editeur pro"},
      {"Œuvre", "uvre"},
      {"  -- . ()  ", ""},
      {"", ""},
      // Architecture words only as whole words; text in parentheses taken shortest first.
      {"Foo x64bar (a) b (c)", "foo x64bar b"},
      {"Python 3.12.1 (64-bit) 32 bits", "python"},
      // Folded and not folded letters of U+00E0..U+00FF; nothing outside that range is folded.
      {"ÀÁÂÃÄÅ Ç ÈÉÊË ÌÍÎÏ Ñ ÒÓÔÕÖ ÙÚÛÜ Ý ÿ", "aaaaaa c eeee iiii n ooooo uuuu y y"},
      {"Bæ Ø Straße Þór", "b stra e or"},
      // Non-ASCII digits are \d for the version rule but are not kept in the key.
      {"Outil ١٢.٣ Pro", "outil pro"},
      {"日本語 Editor 2.0", "editor"},
      {"Microsoft Visual C++ 2015-2022 Redistributable (x64) - 14.38.33130", "microsoft visual c++ 2015 2022 redistributable"},
      {"v2.5 Studio", "studio"},
      {"Tab\tName\u00a0NBSP", "tab name nbsp"},
  };
  for (const auto& c : cas) EXPECT_EQ(cle_nom_logiciel(c.nom), c.cle) << c.nom;
}

TEST(NomLogiciel, LaCleNeGardeQueLettresChiffresPlusEtEspacesSimples) {
  // Inputs mix runs of spaces, parentheses, a version, byte sequences that are not valid UTF-8 and
  // a line separator, to check the key's shape rather than its exact text.
  const std::string noms[] = {"  Ça   va (très) bien ! v1.0 ", "A\xC3", "Z\xFF\xFEz", "x\u2028y"};
  for (const auto& n : noms) {
    std::string cle = cle_nom_logiciel(n);
    EXPECT_TRUE(cle.empty() || (cle.front() != ' ' && cle.back() != ' ')) << n;
    EXPECT_EQ(cle.find("  "), std::string::npos) << n;
    // Only a-z, 0-9, + and space may remain, so upper case, accents and every invalid byte must be
    // gone.
    for (char c : cle) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == ' ') << n;
  }
}

TEST(NomLogiciel, Bruit) {
  struct Cas {
    std::string nom;
    bool bruit;
  };
  // The false rows are near misses of the true ones: a trailing line feed, a shorter KB number,
  // "Elan" with nothing after it, an unaccented "Mise a jour", a trailing space after "pilotes".
  // They show that each pattern must match as written.
  const Cas cas[] = {
      {"Microsoft .NET Runtime - 8.0.1 (x64)", true},
      {"Microsoft Edge WebView2 Runtime", true},
      {"Realtek Audio Driver", true},
      {"Canon Printer Driver", true},
      {"HP pilotes", true},
      {"KB5034441", true},
      {"ELAN Touchpad", true},
      {"Intel(R) Processor Graphics", true},
      {"Mise à jour de sécurité pour Microsoft Office", true},
      {"MISE À JOUR KB123", true},
      {"Update for Windows 10", true},
      {"Microsoft Visual C++ 2015-2022 Redistributable (x64) - 14.38.33130", true},
      {"Bonjour", true},
      {"Microsoft Word MUI (French) 2016", true},
      {"Microsoft SQL Server 2019 Setup (English)", true},
      {"Microsoft Edge", false},
      {"Google Chrome", false},
      {"Bonjour Print Services", false},
      {"Bonjour\n", false},
      {"KB90817", false},
      {"Elan", false},
      {"Mise a jour", false},
      {"Microsoft Office Proofing Tools MUI", false},
      {"Driver Booster 11", false},
      {"Canon pilotes ", false},
      {"", false},
  };
  for (const auto& c : cas) EXPECT_EQ(est_bruit(c.nom), c.bruit) << c.nom;
}

// Pins the count and two entries by position, so reordering or adding patterns fails here; each
// text must also compile to a valid pattern.
TEST(NomLogiciel, TrenteHuitMotifsQuiCompilentTous) {
  auto textes = motifs_bruit_textes();
  ASSERT_EQ(textes.size(), 38u);
  for (auto t : textes) EXPECT_TRUE(motif_valide(compiler_motif(t))) << t;
  EXPECT_EQ(textes[1], "^update for ");
  EXPECT_EQ(textes[19], "^elan ");
}

// Eight threads make the first calls together; each owns its own slot in justes, so the counters
// never race.
TEST(NomLogiciel, PremierAppelDepuisPlusieursThreads) {
  std::vector<std::thread> fils;
  std::vector<int> justes(8, 0);
  for (int i = 0; i < 8; ++i) {
    fils.emplace_back([i, &justes] {
      // Each round adds 1 only if all three answers are right, so a slot equal to 50 means none of
      // its 50 rounds went wrong.
      for (int k = 0; k < 50; ++k)
        justes[i] += cle_nom_logiciel("7-Zip 23.01 (x64)") == "7 zip" && est_bruit("Realtek Audio Driver") &&
                     !est_bruit("Google Chrome");
    });
  }
  for (auto& f : fils) f.join();
  for (int n : justes) EXPECT_EQ(n, 50);
}
