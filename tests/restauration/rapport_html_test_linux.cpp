// The migration report drawn by a real browser.
#include <gtest/gtest.h>

#include "rapports/rendu_chromium.h"
#include "restauration/rapport_essai.h"
#include "restauration/rapport_html.h"
#include "support/support.h"

using kvt_test::VariableTemporaire;
using kvt_test::element;
using kvt_test::entree;
using kvt_test::identite_essai;
using kvt_test::manifeste_essai;
using kvt_test::manuel;
using kvt_test::mettre_plan;
using kvt_test::rapport;
using kvt_test::resultat;

// The test is skipped, not failed, where the browser is absent; rendre_chromium only reports
// whether the page could be rendered, so this test checks that the page can be drawn, not what it
// says.
TEST(RapportHtml, RenduChromium) {
  if (!chromium_present()) GTEST_SKIP() << "chromium absent";
  // COMPUTERNAME is set for this test only, so the report's machine name does not depend on the
  // host that runs the test.
  VariableTemporaire machine("COMPUTERNAME", "PC-NEUF");
  auto m = manifeste_essai();
  m.nettoyage = {{"corbeille", 1500000}, {"temp", 250000000}};
  m.nb_en_ligne = 2;
  // Several entries hold markup characters (<, >, ", &), so these reach the rendered page through
  // rapport_html in every list.
  m.en_ligne = {"OneDrive/Rapport.docx", "OneDrive/<photo>.jpg"};
  m.erreurs = {"AppData/Local/Outlook/verrouillé.ost"};
  BilanRestauration b;
  b.faits = {{"Documents", "1 234 fichiers (2,1 Go)"}, {"Wi-Fi", "3 réseaux"}, {"<Réglages>", "\"tous\" & plus"}};
  b.a_faire = {"Imprimante « HP LaserJet » : pilote à installer.", "Logiciels sans paquet winget (2) : à réinstaller "
                                                                  "à la main — liste au rapport."};
  b.abimes = {"Images/vacances.jpg"};
  b.comptes = {Compte{"Outlook", "Bureau", "marie@exemple.ca", "IMAP", "imap.exemple.ca"}};
  std::vector<ResultatLogiciel> resultats = {resultat("Mozilla Firefox", "", 0),
                                             resultat("VLC", "", 1),
                                             resultat("7-Zip", "", 2, "Code 0x8A150014")};
  std::vector<LogicielRegistre> manuels = {manuel("Sage 50"), manuel("Logiciel <métier>")};
  IdentiteRapport i{"Marie \"Tremblay\" & fils", "Luc", "1234", "/home/marie", "2026-03-05 14:30", "/home/marie"};
  EXPECT_TRUE(rendre_chromium(rapport_html(b, m, i, manuels, resultats), "rapport-migration"));

  // mettre_plan attaches a Linux plan to the same record. The second render then draws the Linux
  // variant of the report from the same data, under another name.
  PlanLinux plan;
  plan.distribution.nom = "Linux Mint 22";
  plan.sans_equivalent = {entree("Sage 50", "", "", "Logiciel comptable sans version Linux.")};
  plan.a_telecharger = {entree("Zoom", "Zoom", "https://zoom.us/download")};
  plan.non_reconnus = {"Outil A"};
  mettre_plan(b, plan);
  EXPECT_TRUE(rendre_chromium(rapport_html(b, m, i, manuels, resultats), "rapport-linux"));
}
