// The capture sheet.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "rapports/fiche_html.h"
#include "rapports/page_html.h"
#include "rendu_chromium.h"
#include "support/support.h"

using kvt_test::contient;

namespace {

// Counts non-overlapping matches: each search resumes past the previous one, so "aaaa" holds "aa"
// twice, not three times.
std::size_t compter(const std::string& page, std::string_view morceau) {
  std::size_t n = 0;
  for (auto p = page.find(morceau); p != std::string::npos; p = page.find(morceau, p + morceau.size())) ++n;
  return n;
}

// Sets only id, name, file count and byte size; other fields keep their defaults.
ManElement element(std::string id, std::string nom, std::uint64_t fichiers, std::uint64_t taille) {
  ManElement e;
  e.id = std::move(id);
  e.nom = std::move(nom);
  e.fichiers = fichiers;
  e.taille = taille;
  return e;
}

// Baseline manifest in migration mode with all identity fields set and two elements, one of 2048
// bytes and one empty, so the table shows a sized entry and a zero entry; each test alters a fresh
// copy.
Manifeste manifeste_essai() {
  Manifeste m;
  m.mode = "migration";
  m.date = "2026-03-04T09:08:07";
  m.pc = "PC-BUREAU";
  m.utilisateur = "marie";
  m.client = "Marie Tremblay";
  m.tech = "Luc";
  m.elements = {element("fichiers.documents", "Documents", 12, 2048),
                element("fichiers.vide", "Vide", 1, 0)};
  return m;
}

// Start of the reinstallation steps, expected only on formatting sheets.
constexpr std::string_view section_formatage = "<h2>Après la réinstallation</h2><ol><li>Installer Windows";

// Only lowercase "formatage" selects the formatting title and steps; "Formatage" and an empty mode
// fall back to the capture title. The timestamp loses its T and its seconds.
TEST(FicheHtml, TitreSelonMode) {
  struct Cas {
    std::string mode;
    std::string titre;
    bool apres_reinstallation;
  };
  const Cas cas[] = {
      {"migration", "Fiche de capture", false},
      {"formatage", "Fiche de sauvegarde avant formatage", true},
      {"Formatage", "Fiche de capture", false},
      {"", "Fiche de capture", false},
  };
  for (const auto& c : cas) {
    auto m = manifeste_essai();
    m.mode = c.mode;
    auto page = fiche_html(m, "D:\\Migration", std::nullopt);
    EXPECT_TRUE(contient(page, "<title>" + c.titre + " — Marie Tremblay</title>")) << c.mode;
    EXPECT_TRUE(contient(page, "<h1>" + c.titre + "</h1><div>2026-03-04 09:08</div>")) << c.mode;
    // Compared to the flag, so the steps must also be absent in the other three cases.
    EXPECT_EQ(contient(page, section_formatage), c.apres_reinstallation) << c.mode;
  }
}

TEST(FicheHtml, IdentiteContenuEtSignatures) {
  auto page = fiche_html(manifeste_essai(), "D:\\Migration", std::nullopt);
  // One contiguous string pins the order all the way to the shared footer; 2048 bytes print as
  // "2,0 Ko" with a decimal comma, and zero bytes print as "0 o".
  EXPECT_TRUE(contient(page, "<div class=\"l\" style=\"margin:14px 0 6px\"><b>Ordinateur</b><span>PC-BUREAU</span>"
                             "<b>Utilisateur</b><span>marie</span><b>Client</b><span>Marie Tremblay</span>"
                             "<b>Technicien</b><span>Luc</span><b>Enregistré dans</b><span>D:\\Migration</span>"
                             "</div><h2>Contenu</h2><table><tr><td><b>Documents</b></td><td>12 fichier(s), 2,0 Ko"
                             "</td></tr><tr><td><b>Vide</b></td><td>1 fichier(s), 0 o</td></tr></table>"
                             "<div class=\"sig\"><div>Signature du technicien</div><div>Signature du client</div>"
                             "</div>" + pied_html()));
  EXPECT_TRUE(page.starts_with("<!doctype html>"));
  EXPECT_TRUE(page.ends_with("</body></html>"));
  EXPECT_FALSE(contient(page, "Code de protection"));
  EXPECT_FALSE(contient(page, "nuage"));
  EXPECT_FALSE(contient(page, "class=\"alerte\""));

  // A default manifest still gets every label, each with an empty span, and an empty table.
  Manifeste vide;
  auto page_vide = fiche_html(vide, "", std::nullopt);
  EXPECT_TRUE(contient(page_vide, "<b>Ordinateur</b><span></span><b>Utilisateur</b><span></span><b>Client</b><span>"
                                  "</span><b>Technicien</b><span></span><b>Enregistré dans</b><span></span></div>"
                                  "<h2>Contenu</h2><table></table><div class=\"sig\">"));
}

// The section appears only with a code, right before the content heading; cutting it out gives
// back the page built without a code, so the code changes nothing else.
TEST(FicheHtml, CodeDeProtectionSeulementDonne) {
  auto m = manifeste_essai();
  auto sans = fiche_html(m, "D:\\Migration", std::nullopt);
  auto avec = fiche_html(m, "D:\\Migration", std::string("ABCD-EFGH"));
  const std::string section = "<h2>Code de protection</h2><p>Nécessaire pour remettre les mots de passe Wi-Fi et "
                              "des sites :</p><div class=\"code\">ABCD-EFGH</div><p class=\"mut\">Garder cette fiche "
                              "à part du disque de sauvegarde.</p>";
  auto position = avec.find(section);
  ASSERT_NE(position, std::string::npos);
  // 16 is the length of the content heading.
  EXPECT_EQ(avec.substr(position + section.size(), 16), "<h2>Contenu</h2>");
  EXPECT_EQ(avec.erase(position, section.size()), sans);
}

// The heading shows nb_en_ligne even when fewer paths exist, and the list stops at 40 items: 55
// paths give 40, 500 give 40 and 3 give 3; zero hides the section.
TEST(FicheHtml, FichiersDansLeNuageEtErreurs) {
  struct Cas {
    std::uint64_t nb;
    std::size_t chemins;
    std::size_t lignes;
  };
  const Cas cas[] = {{55, 55, 40}, {3, 3, 3}, {600, 500, 40}, {0, 0, 0}};
  for (const auto& c : cas) {
    auto m = manifeste_essai();
    m.nb_en_ligne = c.nb;
    for (std::size_t k = 0; k < c.chemins; ++k) m.en_ligne.push_back(fmt::format("OneDrive/f{}.docx", k));
    m.erreurs = {"a", "b", "c"};
    auto page = fiche_html(m, "X", std::nullopt);
    EXPECT_EQ(contient(page, fmt::format("<h2>Fichiers restés dans le nuage ({})</h2><p class=\"mut\">Fichiers "
                                         "OneDrive / Dropbox / Google Drive « en ligne seulement » : ils n'étaient pas "
                                         "sur le disque et n'ont pas été copiés. Ils reviennent en connectant le même "
                                         "compte sur le nouvel ordinateur.</p><ul class=\"err\"><li>OneDrive/f0.docx"
                                         "</li>",
                                         c.nb)),
              c.nb != 0);
    // In the explanatory note the cloud name is followed by a space, not a slash, so only list
    // items match this prefix.
    EXPECT_EQ(compter(page, "<li>OneDrive/"), c.lignes) << c.nb;
    if (c.lignes) {
      // Item lignes - 1 closes the list, so the first paths are kept in order.
      EXPECT_TRUE(contient(page, fmt::format("<li>OneDrive/f{}.docx</li></ul>", c.lignes - 1)));
    }
    // The exact run from table to signatures is found only without a cloud section, so that
    // section, when shown, falls somewhere between them.
    EXPECT_TRUE(contient(page, "</table><div class=\"alerte\">3 fichier(s) n'ont pas pu être copiés : voir la liste "
                               "à l'écran ou dans manifest.json.</div><div class=\"sig\">") == (c.nb == 0));
  }
}

// Escaping turns &, <, > and double quotes into entities and keeps the apostrophe; an already
// escaped &amp; in a path is escaped again.
TEST(FicheHtml, TextesEchappes) {
  auto m = manifeste_essai();
  m.mode = "formatage";
  m.client = "<script>alert(\"x\")</script>";
  m.pc = "PC \"1\" & <b>";
  m.utilisateur = "d'Arcy";
  m.tech = "<i>tech</i>";
  m.elements = {element("e", "<script>alert(1)</script> & \"Docs\"", 1, 1)};
  m.nb_en_ligne = 1;
  m.en_ligne = {"Nuage/<img src=x onerror=alert(1)>&amp;.txt"};
  auto page = fiche_html(m, "C:\\\"<dossier>\"", std::string("<AB&CD>"));
  EXPECT_FALSE(contient(page, "<script>"));
  EXPECT_FALSE(contient(page, "<img src=x"));
  EXPECT_FALSE(contient(page, "<i>"));
  EXPECT_TRUE(contient(page, "<title>Fiche de sauvegarde avant formatage — &lt;script&gt;alert(&quot;x&quot;)"
                             "&lt;/script&gt;</title>"));
  EXPECT_TRUE(contient(page, "<span>PC &quot;1&quot; &amp; &lt;b&gt;</span>"));
  EXPECT_TRUE(contient(page, "<span>d'Arcy</span>"));
  EXPECT_TRUE(contient(page, "<span>&lt;i&gt;tech&lt;/i&gt;</span>"));
  EXPECT_TRUE(contient(page, "<span>C:\\&quot;&lt;dossier&gt;&quot;</span>"));
  EXPECT_TRUE(contient(page, "<div class=\"code\">&lt;AB&amp;CD&gt;</div>"));
  EXPECT_TRUE(contient(page, "<b>&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Docs&quot;</b>"));
  EXPECT_TRUE(contient(page, "<li>Nuage/&lt;img src=x onerror=alert(1)&gt;&amp;amp;.txt</li>"));
}

// Formatting mode, cloud files, an error and a code put each optional section into one picture;
// the test is skipped without chromium.
TEST(FicheHtml, RenduChromium) {
  if (!chromium_present()) GTEST_SKIP() << "chromium absent";
  auto m = manifeste_essai();
  m.mode = "formatage";
  m.client = "Jean \"<Dupré>\" & fils";
  m.nb_en_ligne = 2;
  m.en_ligne = {"OneDrive/Rapport.docx", "OneDrive/<photo>.jpg"};
  m.erreurs = {"Documents/verrouillé.pst"};
  EXPECT_TRUE(rendre_chromium(fiche_html(m, "E:\\Korvanet\\Migration_PC-BUREAU", std::string("K7PQ-2XMA")),
                              "fiche-capture"));
}

}  // namespace
