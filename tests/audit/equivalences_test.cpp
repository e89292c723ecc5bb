// The built-in equivalence base (its counts, fragments and coverage of the package table) and the matching.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "audit/equivalences.h"
#include "logiciels/nom_logiciel.h"
#include "commun/ressources.h"

namespace {

// Reads an embedded resource by name and parses it as JSON. A missing resource records a non-fatal
// failure and returns a null value. A later operator[] by key on that non-const null turns it into
// an empty object, so the caller's counts fail instead of crashing.
nlohmann::json table_embarquee(const char* nom) {
  auto octets = ressource_embarquee(nom);
  EXPECT_TRUE(octets.has_value()) << nom;
  if (!octets) return nullptr;
  return nlohmann::json::parse(octets->begin(), octets->end());
}

// Checks only that the pattern is valid PCRE2 syntax in UTF and Unicode-property mode. The error
// code and offset are discarded, and the compiled code is freed at once without any match being
// attempted.
bool compile(const std::string& motif) {
  int erreur = 0;
  PCRE2_SIZE position = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(motif.data()), motif.size(), PCRE2_UTF | PCRE2_UCP,
                                   &erreur, &position, nullptr);
  if (!code) return false;
  pcre2_code_free(code);
  return true;
}

// The noise list must equal motifs_bruit_textes element by element, in the same order. Entries
// must follow the ids list index by index, so adding or moving an entry means updating that list
// and every total below.
TEST(BaseEquivalences, Comptes) {
  const auto& base = base_equivalences();
  ASSERT_TRUE(base.is_object());
  ASSERT_EQ(base["noise"].size(), 38u);
  auto integres = motifs_bruit_textes();
  ASSERT_EQ(integres.size(), 38u);
  for (std::size_t k = 0; k < integres.size(); ++k) EXPECT_EQ(base["noise"][k].get<std::string>(), integres[k]) << k;
  const auto& entrees = base["entries"];
  ASSERT_EQ(entrees.size(), 77u);
  const std::vector<std::string> ids{
      "firefox",    "chrome",     "edge",       "brave",        "opera",      "vivaldi",     "msoffice",
      "libreoffice", "openoffice", "acrobat",   "foxit",        "thunderbird", "outlook",    "vlc",
      "mpc",        "itunes",     "spotify",    "audacity",     "obs",        "handbrake",   "premiere",
      "vegas",      "camtasia",   "photoshop",  "lightroom",    "illustrator", "indesign",   "acrobatpro",
      "paintnet",   "irfanview",  "xnview",     "gimp",         "inkscape",   "blender",     "canva",
      "autocad",    "sketchup",   "solidworks", "sage",         "teams",      "zoom",        "skype",
      "discord",    "telegram",   "signal",     "whatsapp",     "teamviewer", "anydesk",     "7zip",
      "winrar",     "winzip",     "ccleaner",   "defender",     "dropbox",    "gdrive",      "onedrive",
      "pcloud",     "virtualbox", "vmware",     "vscode",       "notepadpp",  "visualstudio", "putty",
      "filezilla",  "winscp",     "git",        "steam",        "epic",       "gog",         "battlenet",
      "ea",         "qbittorrent", "utorrent",  "calibre",      "notion",     "evernote",    "hpsmart"};
  std::map<std::string, int> verdicts, genres;
  std::size_t fragments = 0, cibles = 0;
  for (std::size_t k = 0; k < entrees.size(); ++k) {
    const auto& e = entrees[k];
    EXPECT_EQ(e["id"], ids[k]);
    fragments += e["match"].size();
    ++verdicts[e["verdict"].get<std::string>()];
    // An entry may have zero to three targets, and each target needs a non-empty id and label.
    EXPECT_LE(e["targets"].size(), 3u) << ids[k];
    for (const auto& t : e["targets"]) {
      ++genres[t["kind"].get<std::string>()];
      ++cibles;
      EXPECT_FALSE(t["id"].get<std::string>().empty());
      EXPECT_FALSE(t["label"].get<std::string>().empty());
    }
    EXPECT_FALSE(texte_localise(e["note"]).empty()) << ids[k];
  }
  // The totals cross-check each other: the verdict counts 33+31+6+5+2 sum to the 77 entries, and
  // the kind counts 91+8+13+1 sum to the 113 targets.
  EXPECT_EQ(fragments, 118u);
  EXPECT_EQ(cibles, 113u);
  EXPECT_EQ(verdicts, (std::map<std::string, int>{{"same", 33}, {"equivalent", 31}, {"none", 6}, {"web", 5}, {"wine", 2}}));
  EXPECT_EQ(genres, (std::map<std::string, int>{{"natif", 91}, {"flatpak", 8}, {"web", 13}, {"wine", 1}}));
}

// Noise patterns are compiled as written, while each fragment is compiled only after
// expression_fragment turns it into a regex. The uppercase check looks at ASCII A to Z bytes only,
// so accented capitals pass.
TEST(BaseEquivalences, ToutCompileEtLesFragmentsSontEnMinuscules) {
  const auto& base = base_equivalences();
  for (const auto& m : base["noise"]) EXPECT_TRUE(compile(m.get<std::string>())) << m;
  std::size_t expressions = 0;
  for (const auto& e : base["entries"]) {
    for (const auto& f : e["match"]) {
      std::string fragment = f.get<std::string>();
      EXPECT_TRUE(compile(expression_fragment(fragment))) << fragment;
      for (char c : fragment) EXPECT_FALSE(c >= 'A' && c <= 'Z') << fragment;
    }
  }
  // The index built from the base must hold the same 118 fragments counted in Comptes, so building
  // it neither drops nor duplicates any.
  for (const auto& item : index_correspondances()) expressions += item.fragments.size();
  EXPECT_EQ(expressions, 118u);
  EXPECT_EQ(motifs_bruit_base().size(), 38u);
}

// Coverage runs one way: each key in the three sections of the package table must be a native
// target id somewhere in the base. Base targets absent from the table are allowed.
TEST(BaseEquivalences, ChaqueCibleDeLaTableDesPaquetsEstDansLaBase) {
  auto paquets = table_embarquee("donnees/paquets.json");
  std::set<std::string> natifs;
  for (const auto& e : base_equivalences()["entries"])
    for (const auto& t : e["targets"])
      if (t["kind"] == "natif") natifs.insert(t["id"].get<std::string>());
  std::size_t vues = 0;
  for (const char* section : {"names", "out_of_repo", "needs_repo"}) {
    for (const auto& [id, valeur] : paquets[section].items()) {
      EXPECT_TRUE(natifs.count(id)) << section << " : " << id;
      ++vues;
    }
  }
  EXPECT_EQ(paquets["names"].size(), 25u);
  EXPECT_EQ(paquets["out_of_repo"].size(), 19u);
  EXPECT_EQ(paquets["needs_repo"].size(), 4u);
  // vues counts keys section by section, so 25+19+4 gives 48, and an id present in two sections
  // would be counted twice.
  EXPECT_EQ(vues, 48u);
}

// The cases show the rules. (?i) comes first, trailing spaces are trimmed and every
// non-alphanumeric character is escaped. A \b is added at an end only where the fragment has a
// word character there, so notepad++ gets no closing \b, (x) gets neither, and two spaces give the
// bare (?i).
TEST(BaseEquivalences, ExpressionsDeFragment) {
  struct Cas {
    std::string fragment, expression;
  };
  std::vector<Cas> cas{{"notepad++", "(?i)\\bnotepad\\+\\+"},
                       {"sage ", "(?i)\\bsage\\b"},
                       {"battle.net", "(?i)\\bbattle\\.net\\b"},
                       {"7-zip", "(?i)\\b7\\-zip\\b"},
                       {"  ", "(?i)"},
                       {"(x)", "(?i)\\(x\\)"}};
  for (const auto& c : cas) EXPECT_EQ(expression_fragment(c.fragment), c.expression) << c.fragment;
}

// Each name is matched alone and the first matching entry wins, so Visual Studio Code takes the
// vscode entry listed before visualstudio. Massage Tool stays unknown because the leading \b keeps
// sage from matching inside the word.
TEST(Equivalences, PremiereEntreeQuiCorrespond) {
  struct Cas {
    std::string nom;
    std::string verdict;
    std::string premiere_cible;  // id of the first target, "" when none
  };
  std::vector<Cas> cas{
      {"Microsoft Visual Studio Code", "same", "code"},
      {"Microsoft Visual Studio Community 2022", "none", "rider"},
      {"Adobe Acrobat Reader DC - Français", "equivalent", "okular"},
      {"Adobe Acrobat DC (64-bit)", "equivalent", "libreoffice-draw"},
      {"Sage 100cloud", "none", ""},
      {"Massage Tool", "unknown", ""},
      {"Notepad++ (64-bit x64)", "equivalent", "notepadqq"},
      {"Origin", "wine", "net.lutris.Lutris"},
      {"Battle.net", "wine", "net.lutris.Lutris"},
      {"Teams Machine-Wide Installer", "web", "teams.microsoft.com"},
      {"Microsoft Edge", "same", "microsoft-edge"},
      {"Mozilla Firefox (x64 fr)", "same", "firefox"},
      {"Microsoft Office Professionnel Plus 2019 - fr-fr", "equivalent", "libreoffice"},
      {"qBittorrent 4.6.2", "same", "qbittorrent"},
      {"BitTorrent", "equivalent", "qbittorrent"},
      {"Microsoft OneDrive", "equivalent", "onedriver"},
      {"Google Drive", "equivalent", "insync"},
      {"7-Zip 23.01 (x64)", "equivalent", "p7zip-full"},
      {"Paint.NET", "equivalent", "pinta"},
      {"HP Smart", "equivalent", "hplip-gui"},
      {"AVG Internet Security", "equivalent", "clamav"},
      {"Microsoft Outlook 2016", "equivalent", "thunderbird"},
      {"Adobe Photoshop 2024", "none", "gimp"},
  };
  for (const auto& c : cas) {
    auto r = correspondances_logiciels({c.nom});
    ASSERT_EQ(r.size(), 1u) << c.nom;
    EXPECT_EQ(r[0].windows, c.nom);
    EXPECT_EQ(r[0].verdict, c.verdict) << c.nom;
    EXPECT_EQ(r[0].cibles.empty() ? "" : r[0].cibles[0].id, c.premiere_cible) << c.nom;
    // A note is present for every matched name and is empty exactly when the verdict is unknown.
    EXPECT_EQ(r[0].note.empty(), c.verdict == "unknown") << c.nom;
  }
  auto vscode = correspondances_logiciels({"Visual Studio Code"});
  EXPECT_EQ(vscode[0].note, "Client Linux officiel, et les extensions se resynchronisent par le compte.");
  EXPECT_EQ(vscode[0].cibles, (std::vector<Cible>{{"natif", "code", "Visual Studio Code"}, {"natif", "codium", "VSCodium"}}));
}

// Noise names are removed from the result rather than reported as unknown, and noise wins over
// entry matching. The WebView2 runtime contains edge yet is dropped, leaving only Microsoft Edge.
TEST(Equivalences, BruitEcarte) {
  auto r = correspondances_logiciels({"Microsoft Edge WebView2 Runtime", "KB5034441", "Realtek Audio Driver",
                                      "Microsoft .NET Runtime - 8.0.1 (x64)", "Microsoft Edge"});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].windows, "Microsoft Edge");
}

// The matches come back sorted: unknown names come last, and Outil sorts before its longer
// variants. The three spellings that differ only by case keep their input order, and empty input
// gives an empty result.
TEST(Equivalences, Tri) {
  auto noms = [](const std::vector<Correspondance>& v) {
    std::vector<std::string> n;
    for (const auto& c : v) n.push_back(c.windows);
    return n;
  };
  EXPECT_EQ(noms(equivalences_logiciels(
                {"Steam", "Microsoft Visual Studio Community 2022", "Massage Tool", "Battle.net", "Google Chrome"})),
            (std::vector<std::string>{"Microsoft Visual Studio Community 2022", "Battle.net", "Google Chrome", "Steam",
                                      "Massage Tool"}));
  EXPECT_EQ(noms(equivalences_logiciels({"Outil B", "outil b", "OUTIL B", "Outil"})),
            (std::vector<std::string>{"Outil", "Outil B", "outil b", "OUTIL B"}));
  EXPECT_TRUE(equivalences_logiciels({}).empty());
}

// fr is preferred, and en is used only when fr is absent, so a non-string fr yields an empty
// string instead of the English text. A bare string is returned as is, and any other value gives
// an empty string.
TEST(Equivalences, TexteLocalise) {
  using J = nlohmann::json;
  EXPECT_EQ(texte_localise(J{{"fr", "bonjour"}, {"en", "hello"}}), "bonjour");
  EXPECT_EQ(texte_localise(J{{"en", "hello"}}), "hello");
  EXPECT_EQ(texte_localise(J{{"fr", 3}, {"en", "hello"}}), "");
  EXPECT_EQ(texte_localise(J("texte")), "texte");
  EXPECT_EQ(texte_localise(J(3)), "");
  EXPECT_EQ(texte_localise(J::object()), "");
}

}  // namespace

namespace {

// No entry is hidden by an earlier one: each fragment, taken as a program name, finds its own entry.
TEST(BaseEquivalences, AucunFragmentAvaleUneEntreePlusLoin) {
  // Because the first matching entry wins, a fragment of an earlier entry that also matched this
  // text would take it and change its verdict or targets. A noise pattern matching the fragment
  // would drop it and break the size check.
  for (const auto& e : base_equivalences()["entries"]) {
    for (const auto& f : e["match"]) {
      std::string nom = f.get<std::string>();
      auto r = correspondances_logiciels({nom});
      ASSERT_EQ(r.size(), 1u) << nom;
      EXPECT_EQ(r[0].verdict, e["verdict"].get<std::string>()) << nom;
      std::vector<Cible> attendues;
      for (const auto& t : e["targets"]) attendues.push_back({t["kind"], t["id"], t["label"]});
      EXPECT_EQ(r[0].cibles, attendues) << nom << " pris par une autre entrée que " << e["id"];
    }
  }
}

}  // namespace
