// Every character that the program's texts can put on screen has its glyph in the font atlas: the string
// literals of every module's sources (messages, journal lines, "À faire" lines, results of every job), the
// texts of the built-in reference tables, and the system's French error texts. The console test modes and
// the HTML pages, which the window never draws, are left out.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <locale.h>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "socle/utf8.h"
#include "support/support.h"
#include "ui/banc_essai.h"
#include "ui/polices.h"

namespace fs = std::filesystem;

namespace {

// Appends the code point of a \u or \U escape (`chiffres` hexadecimal digits at `i`).
void ajouter_echappement(std::string& r, std::string_view s, std::size_t i, std::size_t chiffres) {
  if (i + chiffres > s.size()) return;
  ajouter_utf8(r, static_cast<char32_t>(std::stoul(std::string(s.substr(i, chiffres)), nullptr, 16)));
}

// The contents of the string literals of a C++ source, escapes \uXXXX and \UXXXXXXXX decoded; comments,
// character literals and digit separators are skipped.
std::vector<std::string> litteraux(std::string_view s) {
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s.substr(i, 2) == "//") {
      i = s.find('\n', i);
      continue;
    }
    if (s.substr(i, 2) == "/*") {
      const std::size_t fin = s.find("*/", i + 2);
      i = fin == std::string_view::npos ? fin : fin + 2;
      continue;
    }
    const char c = s[i];
    if (c == '\'') {
      // A digit separator (1'000) or a character literal.
      if (i > 0 && std::isalnum(static_cast<unsigned char>(s[i - 1])) && s[i - 1] != 'u' && s[i - 1] != 'U' &&
          s[i - 1] != 'L') {
        ++i;
        continue;
      }
      ++i;
      while (i < s.size() && s[i] != '\'') i += s[i] == '\\' ? 2 : 1;
      ++i;
      continue;
    }
    if (c != '"') {
      ++i;
      continue;
    }
    if (i > 0 && s[i - 1] == 'R') {
      const std::size_t parenthese = s.find('(', i);
      const std::string fin = ")" + std::string(s.substr(i + 1, parenthese - i - 1)) + "\"";
      const std::size_t bout = s.find(fin, parenthese);
      r.emplace_back(s.substr(parenthese + 1, bout - parenthese - 1));
      i = bout == std::string_view::npos ? bout : bout + fin.size();
      continue;
    }
    std::string t;
    ++i;
    while (i < s.size() && s[i] != '"') {
      if (s[i] != '\\') {
        t += s[i++];
        continue;
      }
      const char e = i + 1 < s.size() ? s[i + 1] : '\0';
      if (e == 'u' || e == 'U') {
        const std::size_t chiffres = e == 'u' ? 4 : 8;
        ajouter_echappement(t, s, i + 2, chiffres);
        i += 2 + chiffres;
      } else {
        t += s.substr(i, 2);
        i += 2;
      }
    }
    ++i;
    r.push_back(std::move(t));
  }
  return r;
}

// Every string value of a JSON document.
void chaines_json(const nlohmann::json& v, std::vector<std::string>& r) {
  if (v.is_string()) r.push_back(v.get<std::string>());
  if (v.is_array() || v.is_object())
    for (const auto& [cle, e] : v.items()) {
      if (v.is_object()) r.push_back(cle);
      chaines_json(e, r);
    }
}

// Sources whose texts never reach the window: the console test modes and the HTML page builders.
bool hors_fenetre(const fs::path& source) {
  const std::string nom = source.filename().string();
  return source.parent_path().filename() == "main" || nom.find("html") != std::string::npos;
}

// The block elements (U+2580 to U+259F) are winget's progress bars, whose lines the program drops.
bool jamais_affiche(char32_t c) { return c >= 0x2580 && c <= 0x259F; }

// Each code point beyond ASCII of the texts, with one text that holds it.
void relever(std::map<char32_t, std::string>& points, const std::string& texte, const std::string& origine) {
  for (std::size_t i = 0; i < texte.size();) {
    const std::int32_t c = lire_point_utf8(texte, i);
    if (c > 0x7E && !jamais_affiche(static_cast<char32_t>(c)))
      points.emplace(static_cast<char32_t>(c), origine + " : « " + texte + " »");
  }
}

}  // namespace

TEST(Glyphes, LitterauxDesSources) {
  struct Cas {
    std::string_view source;
    std::vector<std::string> attendus;
  };
  const Cas cas[] = {
      {R"(f("é"); // "ï" en commentaire
         /* "ô" */ g("à\"b");)",
       {"é", "à\\\"b"}},
      {"auto n = 1'000'000; char c = '\"'; h(\"x\");", {"x"}},
      {"t = \"\\u22EF et \\U0001F600\";", {"⋯ et 😀"}},
      {"auto r = R\"x(a \"b\" )c)x\"; s = u8\"ç\"; u = u'\"';", {"a \"b\" )c", "ç"}},
  };
  for (const auto& c : cas) EXPECT_EQ(litteraux(c.source), c.attendus) << c.source;
}

TEST(Glyphes, TextesDesSourcesDansLAtlas) {
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
  kvt_test::VariableTemporaire capture("KVT_CAPTURE", std::nullopt);
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", std::nullopt);
  BancEssai banc;
  const Polices& polices = polices_courantes();
  ASSERT_TRUE(polices.polices_systeme) << "DejaVu fonts of fonts-dejavu-core";

  const fs::path racine = fs::path(KVT_DOSSIER_TESTS).parent_path();
  std::map<char32_t, std::string> points;
  std::size_t sources = 0, textes = 0;
  for (const auto& entree : fs::recursive_directory_iterator(racine / "src")) {
    const fs::path& f = entree.path();
    if (!entree.is_regular_file() || (f.extension() != ".cpp" && f.extension() != ".h") || hors_fenetre(f)) continue;
    const std::string contenu = kvt_test::lire_fichier(f);
    ASSERT_TRUE(utf8_valide(contenu)) << f;
    ++sources;
    for (const auto& t : litteraux(contenu)) {
      ++textes;
      relever(points, t, fs::relative(f, racine).string());
    }
  }
  for (const auto& entree : fs::directory_iterator(racine / "donnees")) {
    if (entree.path().extension() != ".json") continue;
    std::vector<std::string> chaines;
    chaines_json(nlohmann::json::parse(kvt_test::lire_fichier(entree.path())), chaines);
    for (const auto& t : chaines) relever(points, t, entree.path().filename().string());
    textes += chaines.size();
  }
  // The system's descriptions of its errors, in French when the system has the translations.
  if (locale_t fr = newlocale(LC_MESSAGES_MASK, "fr_FR.UTF-8", nullptr)) {
    for (int code = 1; code < 134; ++code) relever(points, strerror_l(code, fr), "erreur système");
    freelocale(fr);
  }
  EXPECT_GT(sources, 200u);
  EXPECT_GT(textes, 3000u);
  // A few that the screens' own strings do not hold.
  for (char32_t attendu : {U'⋯', U'…', U'—', U'«', U'É', U'œ'}) EXPECT_TRUE(points.count(attendu)) << unsigned(attendu);

  for (const auto& [c, ou] : points) {
    std::string absent;
    for (const auto* famille : {&polices.texte, &polices.gras})
      for (const auto& [taille, police] : *famille)
        if (!police->FindGlyphNoFallback(static_cast<ImWchar>(c))) absent += " " + std::to_string(taille);
    EXPECT_TRUE(absent.empty()) << "U+" << std::hex << unsigned(c) << " absent (tailles" << absent << "), dans " << ou;
  }
}
