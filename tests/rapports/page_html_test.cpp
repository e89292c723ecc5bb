/*
 * Checks the pieces shared by the reports: HTML escaping, the style sheet, the header and footer,
 * the inline logo and the row helper. The header holds the style sheet and the logo. The footer
 * closes the section, body and html that the header opened, so a report is the header, its own
 * body, then the footer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commun/base64.h"
#include "commun/ressources.h"
#include "rapports/page_html.h"

namespace {

// Returns the text between the first debut and the next fin after it, or empty when either is
// missing: "a[b]c" with "[" and "]" gives "b".
std::string entre(const std::string& texte, const std::string& debut, const std::string& fin) {
  const auto a = texte.find(debut);
  if (a == std::string::npos) return {};
  const auto b = texte.find(fin, a + debut.size());
  if (b == std::string::npos) return {};
  return texte.substr(a + debut.size(), b - a - debut.size());
}

}  // namespace

// Only &, <, > and double quotes change; apostrophes and accented UTF-8 pass through, and & is
// escaped even when it already starts an entity.
TEST(PageHtml, EchapperHtml) {
  struct Cas {
    const char* texte;
    const char* attendu;
  };
  const Cas cas[] = {
      {"", ""},
      {"a & b", "a &amp; b"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"&lt;", "&amp;lt;"},
      {"\"cité\"", "&quot;cité&quot;"},
      {"l'été à Montréal — ok", "l'été à Montréal — ok"},
      {"&&<<>>", "&amp;&amp;&lt;&lt;&gt;&gt;"},
  };
  for (const auto& c : cas) EXPECT_EQ(echapper_html(c.texte), c.attendu) << c.texte;
}

// Size and line count are pinned exactly, so any style edit must update them; the first rule sets
// a letter page with its margins.
TEST(PageHtml, FeuilleDeStyle) {
  const std::string feuille(style_pages());
  ASSERT_EQ(feuille.size(), 2395u);
  EXPECT_EQ(feuille.front(), '\n');
  EXPECT_EQ(feuille.back(), '\n');
  EXPECT_EQ(feuille.substr(0, 47), "\n@page{size:letter;margin:0.5in 0.55in 0.65in}\n");
  // Printed, only the sheet remains: no button, no grey margin.
  EXPECT_NE(feuille.find("\n@media print{html,body{background:#fff;padding:0} .imp{display:none} "
                         ".page{width:auto;min-height:0;padding:0;box-shadow:none}}\n"),
            std::string::npos);
  EXPECT_NE(feuille.find("\nhtml{background:#525659} body{margin:0;padding:24px 0 70px;"),
            std::string::npos);
  std::size_t lignes = 0;
  for (char c : feuille) lignes += c == '\n';
  EXPECT_EQ(lignes, 24u);  // 23 lines of rules after the leading line feed
}

// The title is escaped both in <title>, where the computer name follows a dash, and in <h1>, where
// the date follows; the button's class is the one the print rule hides.
TEST(PageHtml, EnteteEtPied) {
  const std::string tete = entete_html("Titre \"A\" & <B>", "PC-1", "2026-12-13");
  EXPECT_EQ(tete.rfind("<!doctype html><html lang=\"fr-CA\"><head><meta charset=\"utf-8\"><title>"
                       "Titre &quot;A&quot; &amp; &lt;B&gt; — PC-1</title><style>\n@page{",
                       0),
            0u);
  EXPECT_NE(tete.find("}\n</style></head><body><button class=\"imp\" onclick=\"print()\">Imprimer / PDF</button>"
                      "<section class=\"page\"><div class=\"hd\"><div> <img src=\"data:image/png;base64,"),
            std::string::npos);
  const std::string fin = "\" alt=\"Korvanet\"></div><div class=\"t\"><h1>Titre &quot;A&quot; &amp; &lt;B&gt;</h1>"
                          "<div>2026-12-13</div></div></div>";
  ASSERT_GE(tete.size(), fin.size());
  EXPECT_EQ(tete.substr(tete.size() - fin.size()), fin);

  // The site text after the second dash must be non-empty and hold no space, <, >, & or double
  // quote.
  const std::string pied = pied_html();
  EXPECT_EQ(pied.rfind("<div class=\"pied\">Korvanet Migration 3.0.0 — Korvanet — ", 0), 0u);
  const std::string fin_pied = "</div></section></body></html>";
  EXPECT_EQ(pied.substr(pied.size() - fin_pied.size()), fin_pied);
  const std::string site = entre(pied, " — Korvanet — ", "</div>");
  EXPECT_FALSE(site.empty());
  EXPECT_EQ(site.find_first_of(" <>&\""), std::string::npos);
}

// The logo is exactly the prefix, one-line base64 padded to a multiple of 4, then the suffix, and
// it decodes byte for byte to the embedded file.
TEST(PageHtml, LogoEnLigne) {
  const std::string logo = logo_html();
  const std::string debut = " <img src=\"data:image/png;base64,";
  ASSERT_EQ(logo.rfind(debut, 0), 0u);
  const std::string code = entre(logo, debut, "\" alt=\"Korvanet\">");
  EXPECT_EQ(logo, debut + code + "\" alt=\"Korvanet\">");
  EXPECT_EQ(code.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(code.size() % 4, 0u);

  const auto image = ressource_embarquee("ressources/logo.png");
  ASSERT_TRUE(image.has_value());
  const auto decode = depuis_base64(code);
  ASSERT_TRUE(decode.has_value());
  const std::vector<unsigned char>& octets = *decode;
  EXPECT_EQ(octets, std::vector<unsigned char>(image->begin(), image->end()));
  // A 200 x 220 PNG with an alpha channel (colour type 6).
  ASSERT_GT(octets.size(), 26u);
  const std::vector<unsigned char> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), octets.begin()));
  // Reads a big-endian 32-bit word; in a PNG the width sits at byte 16, the height at byte 20 and
  // the colour type at byte 25.
  auto mot = [&](std::size_t i) {
    return (octets[i] << 24) | (octets[i + 1] << 16) | (octets[i + 2] << 8) | octets[i + 3];
  };
  EXPECT_EQ(mot(16), 200);
  EXPECT_EQ(mot(20), 220);
  EXPECT_EQ(octets[25], 6);
}

// Values that are empty or made only of spaces, tabs, CR or LF add nothing; any other value is
// kept with its outer spaces, and both cells are escaped.
TEST(PageHtml, LigneRapport) {
  struct Cas {
    const char* libelle;
    const char* valeur;
    const char* attendu;
  };
  const Cas cas[] = {
      {"Mémoire", "", ""},
      {"Mémoire", "   ", ""},
      {"Mémoire", " \t\r\n", ""},
      {"Modèle", " x ", "<tr><td>Modèle</td><td> x </td></tr>"},
      {"A&B", "<i>Dell</i> \"XPS\"", "<tr><td>A&amp;B</td><td>&lt;i&gt;Dell&lt;/i&gt; &quot;XPS&quot;</td></tr>"},
  };
  for (const auto& c : cas) {
    // The prefix shows the row is appended without clearing the page.
    std::string page = "debut";
    ligne_rapport_html(page, c.libelle, c.valeur);
    EXPECT_EQ(page, std::string("debut") + c.attendu) << c.valeur;
  }
}
