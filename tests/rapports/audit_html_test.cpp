// The page frame and the Linux-readiness page.
#include <gtest/gtest.h>

#include "audit/audit.h"
#include "commun/ressources.h"
#include "rapports/audit_html.h"
#include "rapports/page_html.h"

namespace {

bool contient(const std::string& page, std::string_view morceau) { return page.find(morceau) != std::string::npos; }

TEST(PageAudit, AuditVide) {
  auto page = audit_html(*lire_audit("{}"), "PC", "2026-01-02");
  EXPECT_TRUE(contient(page, "<p class=\"alerte\" style=\"background:#fde4e4;color:#8a1f1f;font-weight:600;"
                             "margin-top:14px\">Passage à Linux bloqué en l'état : des prérequis doivent être réglés "
                             "avant.</p><h2>Ordinateur</h2><table><tr><td>Démarrage</td><td> — disque </td></tr></table>"
                             "<p class=\"mut\""));
  EXPECT_FALSE(contient(page, "Points relevés"));
  EXPECT_FALSE(contient(page, "Distributions conseillées"));
  EXPECT_FALSE(contient(page, "<h2>Logiciels"));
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
  a.inventaire.reseau = {Carte{"Intel Wi-Fi", "Intel", "8086", true}, Carte{"I219", "Intel", "8086", false}};
  a.constats = {Constat{"os.eol", "info", "Titre", "Détail", "", ""},
                Constat{"storage.bitlocker", "block", "B", "D", "Faire <ça>", "C:"}};
  a.distributions = {Distro{"Zorin OS", "Raison"}};
  a.logiciels = {Correspondance{"<script>alert(1)</script>", "unknown", {}, ""},
                 Correspondance{"Tom & Jerry", "same", {Cible{"natif", "a", "A"}, Cible{"natif", "b", "B"}}, "Note"}};
  auto page = audit_html(a, "PC", "2026-01-02");
  EXPECT_TRUE(contient(page, "background:#fff2dc;color:#7a4a10;font-weight:600;margin-top:14px\">Audit incomplet"));
  EXPECT_TRUE(contient(page, "<tr><td>Modèle</td><td>Dell Latitude (portable)</td></tr>"));
  EXPECT_TRUE(contient(page, "<tr><td>Processeur</td><td>Intel Core i5 — 4 cœurs</td></tr>"));
  EXPECT_TRUE(contient(page, "<tr><td>Réseau</td><td>Intel Wi-Fi (Wi-Fi) ; I219</td></tr>"));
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
  EXPECT_FALSE(contient(page, "<script>"));
  a.inventaire.portable = false;
  a.inventaire.fabricant.clear();
  a.inventaire.modele.clear();
  EXPECT_FALSE(contient(audit_html(a, "PC", "d"), "<td>Modèle</td>"));
}

}  // namespace

#include <cstdlib>
#include <fstream>

#include "audit/regles.h"
#include "audit/sondes.h"

namespace {

// Renders the page of a saved probe folder in headless Chromium; the picture stays in artefacts/.
TEST(PageAudit, RenduChromium) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium absent";
  auto enregistrees =
      sondes_depuis_dossier(std::filesystem::path(KVT_DOSSIER_TESTS) / "donnees/audit/bitlocker_demarrage_rapide");
  auto audit = auditer(enregistrees.sondes, enregistrees.logiciels);
  auto dossier = std::filesystem::absolute("artefacts");
  std::filesystem::create_directories(dossier);
  auto page = dossier / "page-audit.html", image = dossier / "page-audit.png";
  std::ofstream(page, std::ios::binary) << audit_html(audit, "PC-ESSAI", "2026-01-02");
  std::filesystem::remove(image);
  std::string commande = "timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
                         "--window-size=1000,1700 --screenshot='" + image.string() + "' 'file://" + page.string() +
                         "' >/dev/null 2>&1";
  std::system(commande.c_str());
  ASSERT_TRUE(std::filesystem::is_regular_file(image));
  EXPECT_GT(std::filesystem::file_size(image), 10000u);
}

}  // namespace
