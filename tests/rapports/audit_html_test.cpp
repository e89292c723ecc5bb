// The Linux-readiness page: verdict band, hardware rows, findings, distributions, programs, escaping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audit/audit.h"
#include "commun/texte.h"
#include "rapports/audit_html.h"
#include "rapports/page_html.h"
#include "support/support.h"

using kvt_test::contient;

namespace {

// With nothing set, the page takes the blocking band. The hardware table keeps only the boot row,
// with empty values around its dash. The findings, distributions and programs sections are left
// out.
TEST(PageAudit, AuditVide) {
  auto page = audit_html(*lire_audit("{}"), "PC", "2026-01-02");
  EXPECT_TRUE(contient(page, "<p class=\"alerte\" style=\"background:#fde4e4;color:#8a1f1f;font-weight:600;"
                             "margin-top:14px\">Passage à Linux bloqué en l'état : des prérequis doivent être réglés "
                             "avant.</p><h2>Ordinateur</h2><table><tr><td>Démarrage</td><td> — disque </td></tr></table>"
                             "<p class=\"mut\""));
  EXPECT_FALSE(contient(page, "Points relevés"));
  EXPECT_FALSE(contient(page, "Distributions conseillées"));
  EXPECT_FALSE(contient(page, "<h2>Logiciels"));
  // The page ends exactly with the shared footer.
  EXPECT_TRUE(page.ends_with(pied_html()));
}

TEST(PageAudit, Contenu) {
  Audit a;
  a.verdict = "inconnu";
  a.inventaire.fabricant = "Dell";
  a.inventaire.modele = "Latitude";
  a.inventaire.portable = true;
  a.inventaire.cpu = "Intel Core i5";
  a.inventaire.coeurs = 4;
  // Only the card marked true gets "(Wi-Fi)"; cards are joined by " ; ".
  a.inventaire.reseau = {Carte{"Intel Wi-Fi", "Intel", "8086", true}, Carte{"I219", "Intel", "8086", false}};
  // The info finding has an empty action and subject, so its row has neither "À faire" nor an err
  // div.
  a.constats = {Constat{"os.eol", "info", "Titre", "Détail", "", ""},
                Constat{"storage.bitlocker", "block", "B", "D", "Faire <ça>", "C:"}};
  a.distributions = {Distro{"Zorin OS", "Raison"}};
  // A program name holding markup must come out escaped, and the unknown status shows no target
  // list.
  a.logiciels = {Correspondance{"<script>alert(1)</script>", "unknown", {}, ""},
                 Correspondance{"Tom & Jerry", "same", {Cible{"natif", "a", "A"}, Cible{"natif", "b", "B"}}, "Note"}};
  auto page = audit_html(a, "PC", "2026-01-02");
  EXPECT_TRUE(contient(page, "background:#fff2dc;color:#7a4a10;font-weight:600;margin-top:14px\">Audit incomplet"));
  EXPECT_TRUE(contient(page, "<tr><td>Modèle</td><td>Dell Latitude (portable)</td></tr>"));
  EXPECT_TRUE(contient(page, "<tr><td>Processeur</td><td>Intel Core i5 — 4 cœurs</td></tr>"));
  EXPECT_TRUE(contient(page, "<tr><td>Réseau</td><td>Intel Wi-Fi (Wi-Fi) ; I219</td></tr>"));
  // No memory was set, so its row is absent.
  EXPECT_FALSE(contient(page, "<td>Mémoire</td>"));
  EXPECT_TRUE(contient(page, "<tr><td><b style=\"color:#5b6475\">Info</b><br>Titre</td><td>Détail</td></tr>"));
  EXPECT_TRUE(contient(page, "<tr><td><b style=\"color:#b3261e\">Bloquant</b><br>B</td><td>D<br><b>À faire :</b> "
                             "Faire &lt;ça&gt;<div class=\"err\">C:</div></td></tr>"));
  EXPECT_TRUE(contient(page, "<h2>Distributions conseillées</h2><ul><li><b>Zorin OS</b> — Raison</li></ul>"));
  EXPECT_TRUE(contient(page, "<h2>Logiciels (2)</h2><table><tr><th>Sous Windows</th><th>Sous Linux</th></tr>"));
  EXPECT_TRUE(contient(page, "<tr><td>&lt;script&gt;alert(1)&lt;/script&gt;</td><td><b style=\"color:#b06000\">Non "
                             "reconnu : à examiner</b></td></tr>"));
  EXPECT_TRUE(contient(page, "<tr><td>Tom &amp; Jerry</td><td><b style=\"color:#1d6b35\">Le même logiciel existe sous "
                             "Linux</b> : A, B<div class=\"err\">Note</div></td></tr>"));
  // No raw script tag survives anywhere in the page.
  EXPECT_FALSE(contient(page, "<script>"));
  // With neither maker nor model, and not a laptop, the model row disappears.
  a.inventaire.portable = false;
  a.inventaire.fabricant.clear();
  a.inventaire.modele.clear();
  EXPECT_FALSE(contient(audit_html(a, "PC", "d"), "<td>Modèle</td>"));
}

}  // namespace

namespace {

// Counts matches that do not overlap, because the search resumes after each match: "aa" in "aaaa"
// counts 2, not 3.
std::size_t occurrences(const std::string& texte, const std::string& motif) {
  std::size_t n = 0;
  for (auto p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + motif.size())) ++n;
  return n;
}

// The hardware table: everything between its heading and its closing tag.
std::string table_ordinateur(const std::string& page) {
  const std::string debut = "<h2>Ordinateur</h2><table>";
  const auto a = page.find(debut);
  // "?" stands for a page without the table, so the test's equality fails showing a readable
  // value.
  if (a == std::string::npos) return "?";
  const auto b = page.find("</table>", a);
  // If "</table>" is missing, b is npos and substr keeps the rest of the page.
  return page.substr(a + debut.size(), b - a - debut.size());
}

}  // namespace

// The verdict chooses both colours and sentence, and matching is case-sensitive. "OK" and a markup
// text therefore fall into the blocking band, and "inconnu" shares the warning colours with its
// own sentence.
TEST(PageAudit, BandeauDuVerdict) {
  struct Cas {
    const char* verdict;
    const char* couleurs;
    const char* phrase;
  };
  const Cas cas[] = {
      {"ok", "#e3f4e8;color:#1d6b35", "Passage à Linux simple : aucun obstacle détecté."},
      {"warn", "#fff2dc;color:#7a4a10", "Passage à Linux possible, avec des points d'attention."},
      {"inconnu", "#fff2dc;color:#7a4a10",
       "Audit incomplet : les informations sur le matériel n'ont pas pu être lues."},
      {"block", "#fde4e4;color:#8a1f1f",
       "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant."},
      {"OK", "#fde4e4;color:#8a1f1f",
       "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant."},
      {"<b>", "#fde4e4;color:#8a1f1f",
       "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant."},
  };
  for (const auto& c : cas) {
    Audit a;
    a.verdict = c.verdict;
    const std::string page = audit_html(a, "PC", "2026-01-02");
    // Colours and sentence are matched together inside the band's paragraph, so a correct sentence
    // in the wrong colours fails.
    EXPECT_NE(page.find(std::string("<p class=\"alerte\" style=\"background:") + c.couleurs +
                        ";font-weight:600;margin-top:14px\">" + c.phrase + "</p>"),
              std::string::npos)
        << c.verdict;
  }
}

TEST(PageAudit, TableDuMateriel) {
  Inventaire portable;
  portable.fabricant = "LENOVO";
  portable.modele = "ThinkPad T480";
  portable.portable = true;
  portable.os_nom = "Microsoft Windows 11 Professionnel";
  portable.os_arch = "64 bits";
  portable.cpu = "Intel(R) Core(TM) i5-8250U";
  portable.coeurs = 4;
  // 8 GiB. The expected text is built with taille_lisible itself, so this checks where the row
  // goes, not how the size is formatted.
  portable.ram = 8ull << 30;
  portable.gpus = {{"Intel UHD 620", "Intel", "8086", false}, {"NVIDIA MX150", "NVIDIA", "10de", false}};
  portable.reseau = {{"Intel Ethernet I219-V", "Intel", "8086", false},
                     {"Intel Wireless-AC 8265", "Intel", "8086", true}};
  portable.firmware = "UEFI";
  portable.schema = "GPT";

  Inventaire fixe;
  fixe.cpu = "AMD Athlon";
  // Firmware and partition scheme are printed as given, not translated.
  fixe.firmware = "Unknown";
  fixe.schema = "inconnu";

  struct Cas {
    Inventaire inventaire;
    std::string attendu;
  };
  // Rows follow a fixed order: model, Windows, processor, memory, graphics, network, boot.
  const Cas cas[] = {
      {portable,
       "<tr><td>Modèle</td><td>LENOVO ThinkPad T480 (portable)</td></tr>"
       "<tr><td>Windows</td><td>Microsoft Windows 11 Professionnel 64 bits</td></tr>"
       "<tr><td>Processeur</td><td>Intel(R) Core(TM) i5-8250U — 4 cœurs</td></tr>"
       "<tr><td>Mémoire</td><td>" + taille_lisible(8ull << 30) + "</td></tr>"
       "<tr><td>Graphiques</td><td>Intel UHD 620 ; NVIDIA MX150</td></tr>"
       "<tr><td>Réseau</td><td>Intel Ethernet I219-V ; Intel Wireless-AC 8265 (Wi-Fi)</td></tr>"
       "<tr><td>Démarrage</td><td>UEFI — disque GPT</td></tr>"},
      // No maker, no model, not a laptop, no cores, no memory, no cards: those rows are left out.
      {fixe,
       "<tr><td>Processeur</td><td>AMD Athlon</td></tr>"
       "<tr><td>Démarrage</td><td>Unknown — disque inconnu</td></tr>"},
  };
  for (const auto& c : cas) {
    Audit a;
    a.verdict = "ok";
    a.inventaire = c.inventaire;
    // The whole table is compared, so an extra or reordered row fails.
    EXPECT_EQ(table_ordinateur(audit_html(a, "PC", "d")), c.attendu);
  }
}

// Severity picks the label and colour: block gives Bloquant, warn gives Attention, and info or any
// other value gives Info. Findings keep their input order.
TEST(PageAudit, PointsReleves) {
  Audit a;
  a.verdict = "block";
  a.constats = {
      {"storage.bitlocker", "block", "Disque chiffré", "BitLocker est actif.", "Suspendre BitLocker.", "C:"},
      {"firmware.faststartup", "warn", "Démarrage rapide", "Actif.", "", ""},
      {"info.x", "info", "Note", "Rien", "", "Carte <A&B>"},
      {"autre", "???", "Autre", "D", "", ""},
  };
  const std::string page = audit_html(a, "PC", "d");
  // The subject goes into an escaped err div, and the action appears after "À faire :" only when
  // it is not empty.
  const std::string attendu =
      "<h2>Points relevés</h2><table>"
      "<tr><td><b style=\"color:#b3261e\">Bloquant</b><br>Disque chiffré</td><td>BitLocker est actif.<br><b>À faire "
      ":</b> Suspendre BitLocker.<div class=\"err\">C:</div></td></tr>"
      "<tr><td><b style=\"color:#b06000\">Attention</b><br>Démarrage rapide</td><td>Actif.</td></tr>"
      "<tr><td><b style=\"color:#5b6475\">Info</b><br>Note</td><td>Rien<div class=\"err\">Carte &lt;A&amp;B&gt;"
      "</div></td></tr>"
      "<tr><td><b style=\"color:#5b6475\">Info</b><br>Autre</td><td>D</td></tr>"
      "</table>";
  EXPECT_NE(page.find(attendu), std::string::npos) << page;
}

TEST(PageAudit, DistributionsEtLogiciels) {
  Audit a;
  a.verdict = "warn";
  // Distribution reasons are escaped like any other data text.
  a.distributions = {{"Linux Mint", "Simple & familière"}, {"Fedora", "Récente"}};
  a.logiciels = {
      {"Inconnu & Cie", "unknown", {}, ""},
      {"VLC media player", "same", {{"natif", "vlc", "VLC"}, {"flatpak", "org.videolan.VLC", "VLC (Flatpak)"}},
       ""},
      {"Microsoft Office", "equivalent", {{"natif", "libreoffice", "LibreOffice"}}, "Formats \"docx\" ouverts."},
      {"Jeu", "wine", {{"wine", "jeu", "Jeu"}}, ""},
      {"Teams", "web", {{"web", "https://teams.microsoft.com", "Teams web"}}, ""},
      {"Logiciel métier", "none", {}, "À voir"},
      {"Bizarre", "peut-être", {}, ""},
  };
  const std::string page = audit_html(a, "PC", "d");
  EXPECT_NE(page.find("<h2>Distributions conseillées</h2><ul><li><b>Linux Mint</b> — Simple &amp; familière</li>"
                      "<li><b>Fedora</b> — Récente</li></ul>"),
            std::string::npos);
  // Each status has its own label and colour, targets are joined by ", ", and the note is escaped
  // including its quotes. The heading counts all 7 programs, and the unrecognised status
  // "peut-être" takes the unrecognised label in green.
  const std::string attendu =
      "<h2>Logiciels (7)</h2><table><tr><th>Sous Windows</th><th>Sous Linux</th></tr>"
      "<tr><td>Inconnu &amp; Cie</td><td><b style=\"color:#b06000\">Non reconnu : à examiner</b></td></tr>"
      "<tr><td>VLC media player</td><td><b style=\"color:#1d6b35\">Le même logiciel existe sous Linux</b> : VLC, "
      "VLC (Flatpak)</td></tr>"
      "<tr><td>Microsoft Office</td><td><b style=\"color:#1d6b35\">Un équivalent couvre le même besoin</b> : "
      "LibreOffice<div class=\"err\">Formats &quot;docx&quot; ouverts.</div></td></tr>"
      "<tr><td>Jeu</td><td><b style=\"color:#b06000\">Fonctionne avec Wine</b> : Jeu</td></tr>"
      "<tr><td>Teams</td><td><b style=\"color:#b06000\">Seule la version navigateur reste</b> : Teams web</td></tr>"
      "<tr><td>Logiciel métier</td><td><b style=\"color:#b3261e\">Aucun équivalent : point bloquant</b>"
      "<div class=\"err\">À voir</div></td></tr>"
      "<tr><td>Bizarre</td><td><b style=\"color:#1d6b35\">Non reconnu : à examiner</b></td></tr>"
      "</table>";
  EXPECT_NE(page.find(attendu), std::string::npos) << page;
  // Sections in the page's order.
  const auto bandeau = page.find("class=\"alerte\"");
  const auto ordinateur = page.find("<h2>Ordinateur</h2>");
  const auto distributions = page.find("<h2>Distributions conseillées</h2>");
  const auto logiciels = page.find("<h2>Logiciels (7)</h2>");
  const auto note = page.find("<p class=\"mut\" style=\"margin-top:12px\">");
  const auto pied = page.find("<div class=\"pied\">");
  EXPECT_LT(bandeau, ordinateur);
  EXPECT_LT(ordinateur, distributions);
  EXPECT_LT(distributions, logiciels);
  EXPECT_LT(logiciels, note);
  EXPECT_LT(note, pied);
}

TEST(PageAudit, TexteDesDonneesEchappe) {
  // Holds <, >, quotes and a slash, so each character that needs escaping is present.
  const std::string piege = "<script>alert(\"x\")</script>";
  Audit a;
  a.verdict = "block";
  // The finding's id is not printed, so four of its five texts count.
  a.constats = {{piege, "block", piege, piege, piege, piege}};
  a.distributions = {{piege, piege}};
  a.logiciels = {{piege, "same", {{"natif", piege, piege}}, piege}};
  a.inventaire.fabricant = piege;
  a.inventaire.modele = piege;
  a.inventaire.os_nom = piege;
  a.inventaire.cpu = piege;
  // Each card holds the trap twice, but only its name is printed, counting once among the eight
  // hardware values.
  a.inventaire.gpus = {{piege, piege, std::nullopt, false}};
  a.inventaire.reseau = {{piege, piege, std::nullopt, true}};
  a.inventaire.firmware = piege;
  a.inventaire.schema = piege;
  // The page's name and date arguments are data too and are escaped like the rest.
  const std::string page = audit_html(a, piege, piege);
  // An unescaped opening or closing script tag from any field would be found here.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("</script"), std::string::npos);
  // Subtitle, header line, 8 hardware values, the finding's title, detail, action and subject, both
  // distribution texts, and the program's name, target label and note.
  EXPECT_EQ(occurrences(page, "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"), 19u);
}
