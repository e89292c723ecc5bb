/*
 * Checks how a Chromium-style Bookmarks JSON becomes a bookmark page in the Netscape HTML form.
 * The builders `lien`, `dossier` and `racines` produce the JSON. `compter_favoris` and
 * `page_favoris` are compared against exact page bodies. `page_de_favoris` reads a profile's file
 * into a result whose `ok()` and `texte_erreur()` report read errors, and whose value is an
 * optional page carrying a link count. `ecrire_page_favoris` writes that page under a name from
 * `nom_page_favoris`. The last test feeds it a 4 MiB file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "support/support.h"
#include "vers_linux/favoris.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Every expected page is this header, then the case's body, then the closing "</DL><p>\n".
const std::string entete =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Favoris</H1>\n"
    "<DL><p>\n";

Json lien(const std::string& nom, const std::string& url) { return {{"type", "url"}, {"name", nom}, {"url", url}}; }
Json dossier(const std::string& nom, Json enfants) {
  return {{"type", "folder"}, {"name", nom}, {"children", std::move(enfants)}};
}
// Four roots. The cases show that `synced` gets its own heading like the first two, while links
// under `workspaces` are counted but drawn nowhere.
Json racines(Json barre, Json autres, Json synchro = Json::array(), Json extra = Json::array()) {
  return {{"roots",
           {{"bookmark_bar", {{"children", std::move(barre)}}},
            {"other", {{"children", std::move(autres)}}},
            {"synced", {{"children", std::move(synchro)}}},
            {"workspaces", {{"children", std::move(extra)}}}}}};
}

}  // namespace

TEST(Favoris, Pages) {
  struct Cas {
    const char* nom;
    Json document;
    std::uint64_t liens;
    std::string corps;  // lines between the header and the closing line
  };
  std::vector<Cas> cas = {
      {"aucun lien", racines(Json::array({dossier("Vide", Json::array())}), Json::array()), 0,
       "    <DT><H3>Barre de favoris</H3>\n    <DL><p>\n        <DT><H3>Vide</H3>\n        <DL><p>\n"
       "        </DL><p>\n    </DL><p>\n"},
      {"un lien dans Autres favoris", racines(Json::array(), Json::array({lien("Wiki", "https://fr.wikipedia.org/")})),
       1, "    <DT><H3>Autres favoris</H3>\n    <DL><p>\n        <DT><A HREF=\"https://fr.wikipedia.org/\">Wiki</A>\n"
          "    </DL><p>\n"},
      {"échappement", racines(Json::array({lien("Q&A <\"x\">", "https://ex.org/?a=1&b=2")}), Json::array()), 1,
       "    <DT><H3>Barre de favoris</H3>\n    <DL><p>\n"
       "        <DT><A HREF=\"https://ex.org/?a=1&amp;b=2\">Q&amp;A &lt;&quot;x&quot;&gt;</A>\n    </DL><p>\n"},
      {"trois dossiers de profondeur",
       racines(Json::array({dossier("A", Json::array({dossier("B", Json::array({dossier("C", Json::array({lien(
                                                                  "L", "https://l/")}))}))}))}),
               Json::array()),
       1,
       "    <DT><H3>Barre de favoris</H3>\n    <DL><p>\n"
       "        <DT><H3>A</H3>\n        <DL><p>\n"
       "            <DT><H3>B</H3>\n            <DL><p>\n"
       "                <DT><H3>C</H3>\n                <DL><p>\n"
       "                    <DT><A HREF=\"https://l/\">L</A>\n"
       "                </DL><p>\n            </DL><p>\n        </DL><p>\n    </DL><p>\n"},
      {"liens hors des trois racines", racines(Json::array(), Json::array(), Json::array(), Json::array({lien("W", "u")})),
       1, ""},
      {"noeuds ignorés",
       racines(Json::array({5, Json{{"type", "separator"}}, Json{{"type", "url"}, {"name", "sans adresse"}},
                            Json{{"type", "url"}, {"url", "https://sans-nom/"}}, Json{{"type", "url"}, {"url", 3}}}),
               Json::array()),
       3,
       "    <DT><H3>Barre de favoris</H3>\n    <DL><p>\n        <DT><A HREF=\"https://sans-nom/\"></A>\n"
       "    </DL><p>\n"},
      {"synchronisés", racines(Json::array(), Json::array(), Json::array({lien("S", "https://s/")})), 1,
       "    <DT><H3>Favoris synchronisés</H3>\n    <DL><p>\n        <DT><A HREF=\"https://s/\">S</A>\n    </DL><p>\n"},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(compter_favoris(c.document), c.liens) << c.nom;
    EXPECT_EQ(page_favoris(c.document), entete + c.corps + "</DL><p>\n") << c.nom;
  }
  // A root that is not an object gives 0; a lone link node counts 1 without any "roots".
  EXPECT_EQ(compter_favoris(Json(5)), 0u);
  EXPECT_EQ(compter_favoris(lien("a", "b")), 1u);
}

TEST(Favoris, FichiersDesProfils) {
  kvt_test::DossierTemporaire d;
  const fs::path element = d / "navigateurs/chrome";
  kvt_test::ecrire_fichier(element / "Default/Bookmarks",
                           racines(Json::array({lien("A", "https://a/"), lien("B", "https://b/")}), Json::array()).dump());
  kvt_test::ecrire_fichier(element / "Profile 1/Bookmarks", racines(Json::array(), Json::array()).dump());
  kvt_test::ecrire_fichier(element / "Profile 2/Bookmarks", "{\"roots\": ");
  const fs::path favoris = d / "maison/Migration Windows/Favoris";
  struct Cas {
    std::string profil;
    std::optional<std::uint64_t> liens;
    bool lu;  // else the failure names the file
  };
  // Default has two links and gets a page. Profile 1 has none, so it reads fine but gets no page
  // and no file. Profile 2's JSON is cut short, so it fails. Profile 3 has no file at all and
  // still reads as fine with no page.
  for (const auto& c : std::vector<Cas>{{"Default", 2, true}, {"Profile 1", std::nullopt, true},
                                        {"Profile 2", std::nullopt, false}, {"Profile 3", std::nullopt, true}}) {
    const fs::path chemin = favoris / nom_page_favoris("Google Chrome", c.profil);
    const fs::path bookmarks = element / c.profil / "Bookmarks";
    const auto page = page_de_favoris(bookmarks);
    ASSERT_EQ(page.ok(), c.lu) << c.profil;
    if (!page) {
      // The error text begins with the Bookmarks path followed by " : ".
      EXPECT_TRUE(page.texte_erreur().starts_with(bookmarks.string() + " : ")) << page.texte_erreur();
      continue;
    }
    // The read value is an optional page, and empty means there is nothing to write.
    EXPECT_EQ(*page ? std::optional<std::uint64_t>((*page)->liens) : std::nullopt, c.liens) << c.profil;
    if (*page) {
      EXPECT_TRUE(ecrire_page_favoris(**page, chemin).ok()) << c.profil;
    }
    EXPECT_EQ(fs::exists(chemin), c.liens.has_value()) << c.profil;
  }
  EXPECT_TRUE(fs::exists(favoris / "Google Chrome - Default.html"));
  EXPECT_EQ(nom_page_favoris("Brave", std::nullopt), "Brave.html");
  // A page that cannot be written says why, its path first.
  kvt_test::ecrire_fichier(d / "fichier", "x");
  const auto lue = page_de_favoris(element / "Default/Bookmarks");
  ASSERT_TRUE(lue && *lue);
  const auto& page = **lue;
  const auto ecrite = ecrire_page_favoris(page, d / "fichier/Brave.html");
  ASSERT_FALSE(ecrite.ok());
  EXPECT_TRUE(ecrite.texte_erreur().starts_with((d / "fichier").string() + " : ")) << ecrite.texte_erreur();
}

// Outside input: a file of tiny values, each taking tens of times its text, gives no page before it fills
// the memory; a browser's file of the same size gives its page.
TEST(Favoris, ValeursMinusculesRefusees) {
  const kvt_test::CasEntrees cas[] = {
      {"favoris d'un navigateur",
       [](std::size_t n) {
         return fmt::format("{{\n               \"date_added\": \"133456789012{:05}\",\n               \"date_last_used\": "
                            "\"0\",\n               \"guid\": \"00000000-0000-4000-a000-{:012}\",\n               \"id\": "
                            "\"{}\",\n               \"name\": \"Lien {}\",\n               \"type\": \"url\",\n"
                            "               \"url\": \"https://example.org/{}\"\n            }},",
                            n % 100000, n, n + 5, n, n);
       },
       true},
      {"valeurs minuscules", [](std::size_t) { return std::string("{},"); }, false},
  };
  for (const auto& c : cas) {
    // Repeats each entry between the prefix and the suffix up to 4u << 20 = 4,194,304 bytes, and
    // returns the text with the repeat count `n`. The suffix's "Fin" link makes the expected count
    // n + 1.
    const auto [texte, n] = kvt_test::entrees_repetees(R"({"roots":{"bookmark_bar":{"type":"folder","name":"Barre","children":[)", c.entree, R"({"type":"url","name":"Fin","url":"https://example.org/fin"}]}}})", 4u << 20);
    kvt_test::DossierTemporaire dossier;
    kvt_test::ecrire_fichier(dossier / "Bookmarks", texte);
    const auto page = page_de_favoris(dossier / "Bookmarks");
    ASSERT_EQ(page.ok(), c.lu) << c.nom;
    if (page) {
      ASSERT_TRUE(*page) << c.nom;
      EXPECT_EQ((*page)->liens, n + 1) << c.nom;
    }
  }
}
