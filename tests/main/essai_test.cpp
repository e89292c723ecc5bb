/*
 * Unit tests of the test-mode helpers: exact lookup of the seven --essai- switches, dispatch
 * through lancer_mode_essai, debug formatting of lists, optionals, results and strings, timed
 * lines, the probe line and the final summary. Functions that write to a FILE* are run against a
 * temporary file through capturer and compared as text. The dispatch test records calls in the
 * file-wide appels vector, which it clears before each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "main/essai.h"

namespace {

// What a function writes to a FILE*.
std::string capturer(const std::function<void(std::FILE*)>& f) {
  // tmpfile gives an anonymous read-write file that is removed on close; flushing and rewinding
  // are needed before reading back, or the read would start at the end of what f wrote.
  std::FILE* fichier = std::tmpfile();
  if (!fichier) throw std::runtime_error("tmpfile");
  f(fichier);
  std::fflush(fichier);
  std::rewind(fichier);
  std::string texte;
  char tampon[512];
  // Reads 512-byte chunks until fread returns 0.
  for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, fichier)) > 0;) texte.append(tampon, n);
  std::fclose(fichier);
  return texte;
}

// Arguments of each call to the two modes below; shared by every case, so Aiguillage clears it
// before each one.
std::vector<std::vector<std::string>> appels;
bool mode_qui_reussit(const std::vector<std::string>& a) {
  appels.push_back(a);
  return true;
}
bool mode_qui_echoue(const std::vector<std::string>& a) {
  appels.push_back(a);
  return false;
}

}  // namespace

// Matching is exact: a change of case, a space, a missing or extra character, a single dash and
// the empty string all miss.
TEST(ModesEssai, LesSeptOptionsSontReconnuesTellesQuelles) {
  const char* connues[] = {"--essai-linux",   "--essai-audit",    "--essai-winget",   "--essai-capture",
                           "--essai-envoyer", "--essai-recevoir", "--essai-restaurer"};
  for (const char* o : connues) EXPECT_NE(trouver_mode_essai(modes_essai(), o), nullptr) << o;
  EXPECT_EQ(modes_essai().size(), 7u);

  const char* inconnues[] = {"--essai",          "--essai-",        "--essai-inconnu", "--essai-Linux",
                             "--ESSAI-LINUX",    "--essai-linux ",  " --essai-linux",  "--essai-linuxx",
                             "--essai-restaure", "-essai-capture",  ""};
  for (const char* o : inconnues) EXPECT_EQ(trouver_mode_essai(modes_essai(), o), nullptr) << o;
}

// A mode's result is returned as is. A switch mapped to nullptr gives false and one line naming it
// on the given FILE*. An unknown switch or an empty list gives false, with no call and no text.
TEST(ModesEssai, Aiguillage) {
  const ModeEssai modes[] = {
      {"--essai-oui", mode_qui_reussit},
      {"--essai-non", mode_qui_echoue},
      {"--essai-absent", nullptr},
  };
  struct Cas {
    std::vector<std::string> arguments;
    bool resultat;
    bool appel;
    std::string erreurs;
  };
  const Cas cas[] = {
      {{"--essai-oui", "A", "", "C"}, true, true, ""},
      {{"--essai-non", "A"}, false, true, ""},
      {{"--essai-absent", "A"}, false, false, "Mode d'essai non disponible dans cette version : --essai-absent\n"},
      {{"--essai-autre"}, false, false, ""},
      {{"--essai"}, false, false, ""},
      {{}, false, false, ""},
  };
  for (const auto& c : cas) {
    appels.clear();
    bool r = false;
    // r is written by reference from inside the capture, so it holds the dispatch result once
    // capturer returns.
    std::string erreurs = capturer([&](std::FILE* f) { r = lancer_mode_essai(c.arguments, modes, f); });
    EXPECT_EQ(r, c.resultat) << (c.arguments.empty() ? "" : c.arguments[0]);
    EXPECT_EQ(erreurs, c.erreurs);
    if (c.appel) {
      ASSERT_EQ(appels.size(), 1u);
      EXPECT_EQ(appels[0], c.arguments);  // the whole list, switch included
    } else {
      EXPECT_TRUE(appels.empty());
    }
  }
}

TEST(ConsoleEssai, FormesDeDebogage) {
  struct Cas {
    std::string obtenu;
    std::string attendu;
  };
  const std::vector<std::string> vide;
  const std::vector<std::string> deux{"a", "b"};
  const Cas cas[] = {
      {liste_debogage(vide), "[]"},
      {liste_debogage(deux), R"(["a", "b"])"},
      {liste_debogage(std::vector<std::string>{""}), R"([""])"},
      {optionnel_debogage(std::nullopt), "None"},
      {optionnel_debogage(std::string("x\"y\\z\n")), R"(Some("x\"y\\z\n"))"},
      {optionnel_debogage(std::string("")), R"(Some(""))"},
      {issue_debogage(succes()), "Ok(())"},
      {issue_debogage(Erreur{"Connexion refusée"}), R"(Err("Connexion refusée"))"},
      {texte_debogage("a\tb\rc"), R"("a\tb\rc")"},
      {texte_debogage(std::string("nul\0fin", 7)), R"("nul\u{0}fin")"},
      {texte_debogage("\x1b[0m\x7f"), R"("\u{1b}[0m\u{7f}")"},
      {texte_debogage("\xc2\x85"), R"("\u{85}")"},  // C1 control character
      {texte_debogage("Été — « œuvre » ’"), "\"Été — « œuvre » ’\""},
      {texte_debogage("C:\\Users\\Bob"), R"("C:\\Users\\Bob")"},
      {texte_debogage("'"), R"("'")"},
      {texte_debogage("\xff" "a"), "\"\xef\xbf\xbd" "a\""},  // invalid UTF-8 becomes U+FFFD
      {texte_debogage("\xc3"), "\"\xef\xbf\xbd\""},         // cut sequence
  };
  for (const auto& c : cas) EXPECT_EQ(c.obtenu, c.attendu);
}

// The time has one decimal in a field of at least five characters: 0.04 gives "  0.0", 3.25 gives
// "  3.2", 999.96 rounds up to "1000.0", and 12345.6 widens the field.
TEST(ConsoleEssai, LignesMinutees) {
  struct Cas {
    double secondes;
    std::string attendu;
  };
  const Cas cas[] = {
      {0.0, "[  0.0 s] winget fonctionne : false"},
      {0.04, "[  0.0 s] winget fonctionne : false"},
      {3.25, "[  3.2 s] winget fonctionne : false"},
      {12.345, "[ 12.3 s] winget fonctionne : false"},
      {999.96, "[1000.0 s] winget fonctionne : false"},
      {12345.6, "[12345.6 s] winget fonctionne : false"},
  };
  for (const auto& c : cas) EXPECT_EQ(ligne_minutee(c.secondes, "winget fonctionne : false"), c.attendu);

  // Printed with its new line, the time elapsed since a start a few seconds back: at least those seconds,
  // at most what had passed once the line was written.
  const auto avant = std::chrono::steady_clock::now();
  const auto debut = avant - std::chrono::milliseconds(7000);
  const std::string ligne = capturer([&](std::FILE* f) { trace_minutee(debut, "Téléchargement", f); });
  const std::chrono::duration<double> au_plus = std::chrono::steady_clock::now() - debut;
  std::vector<std::string> possibles;
  for (int dixiemes = 70; dixiemes <= static_cast<int>(au_plus.count() * 10) + 1; ++dixiemes)
    possibles.push_back(ligne_minutee(dixiemes / 10.0, "Téléchargement") + "\n");
  EXPECT_TRUE(std::find(possibles.begin(), possibles.end(), ligne) != possibles.end()) << ligne;
  EXPECT_EQ(possibles.front(), "[  7.0 s] Téléchargement\n");
}

TEST(ConsoleEssai, Sonde) {
  // An empty name still gives "sonde " and a new line.
  EXPECT_EQ(capturer([](std::FILE* f) { sonde_console("Processeur", f); }), "sonde Processeur\n");
  EXPECT_EQ(capturer([](std::FILE* f) { sonde_console("", f); }), "sonde \n");
}

// Each ajouter_journal call counts one error. Sizes use units of 1024 with a decimal comma: 1536
// gives 1,5 Ko and 5368709120 gives 5,0 Go, while 1048575 stays 1024,0 Ko, one byte short of a Mo.
TEST(ConsoleEssai, Bilan) {
  struct Cas {
    std::uint64_t fait;
    std::uint64_t total;
    int lignes;
    std::string attendu;
  };
  const Cas cas[] = {
      {0, 0, 0, "  0 o / 0 o — 0 erreur(s)\n"},
      {512, 1023, 2, "  512 o / 1023 o — 2 erreur(s)\n"},
      {1536, 5368709120, 1, "  1,5 Ko / 5,0 Go — 1 erreur(s)\n"},
      {1048575, 1048576, 5000, "  1024,0 Ko / 1,0 Mo — 5000 erreur(s)\n"},
  };
  for (const auto& c : cas) {
    Progression p;
    p.fait = c.fait;
    p.total = c.total;
    for (int i = 0; i < c.lignes; ++i) ajouter_journal(p, "Échec de lecture");
    EXPECT_EQ(capturer([&](std::FILE* f) { afficher_bilan_essai(p, f); }), c.attendu);
  }
}
