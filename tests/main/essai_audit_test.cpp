// "--essai-audit" on saved probe folders and live against the fake tools.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audit/sondes.h"
#include "main/essai_modes.h"
#include "support/support.h"

namespace {

std::vector<std::string> lignes(const std::string& texte) {
  std::vector<std::string> v;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    auto fin = texte.find('\n', debut);
    v.push_back(texte.substr(debut, fin - debut));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return v;
}

std::string lancer(const std::vector<std::string>& arguments) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(essai_audit(arguments));
  return testing::internal::GetCapturedStdout();
}

TEST(EssaiAudit, DossiersEnregistres) {
  struct Cas {
    std::string dossier;
    std::vector<std::string> lignes;
  };
  std::vector<Cas> cas{
      {"vide", {"Audit incomplet : les informations sur le matériel n'ont pas pu être lues."}},
      {"bureau_nvidia",
       {"Passage à Linux possible, avec des points d'attention.", "  [warn] Secure Boot actif",
        "  [info] Carte NVIDIA récente : pilote 570+ disponible"}},
      {"pc_32bits",
       {"Passage à Linux possible, avec des points d'attention.",
        "  [warn] Processeur 32 bits : choix de distributions très restreint",
        "  [warn] Mémoire vive très limitée (2,0 Go)", "  [info] Windows 7 : fin de support",
        "  [info] 1 imprimante(s) à vérifier", "  [info] Graphiques Intel : gérés nativement",
        "  [info] Wi-Fi Intel : géré nativement"}},
      {"portable_broadcom",
       {"Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.",
        "  [block] Wi-Fi Broadcom : ne fonctionnera pas immédiatement",
        "  [block] Wi-Fi incertain et aucune carte Ethernet", "  [info] Windows 10 : fin de support",
        "  [info] 1 imprimante(s) à vérifier", "  [info] Graphiques Intel : gérés nativement"}},
      {"bitlocker_demarrage_rapide",
       {"Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.",
        "  [block] BitLocker actif : disque chiffré", "  [warn] Démarrage rapide de Windows actif",
        "  [info] Graphiques Intel : gérés nativement", "  [info] Wi-Fi Intel : géré nativement"}},
  };
  kvt_test::DossierTemporaire sortie;
  for (const auto& c : cas) {
    auto page = sortie / (c.dossier + ".html");
    auto texte = lancer({"--essai-audit", std::string(KVT_DOSSIER_TESTS) + "/donnees/audit/" + c.dossier, page.string()});
    auto attendues = c.lignes;
    attendues.push_back("Rapport : " + page.string());
    EXPECT_EQ(lignes(texte), attendues) << c.dossier;
    auto html = kvt_test::lire_fichier(page);
    EXPECT_TRUE(html.starts_with("<!doctype html>")) << c.dossier;
    EXPECT_NE(html.find("<title>Passage à Linux — audit — "), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos) << c.dossier;
  }
  auto html = kvt_test::lire_fichier(sortie / "bitlocker_demarrage_rapide.html");
  EXPECT_NE(html.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
}

TEST(EssaiAudit, SondesEnDirectEtPageParDefaut) {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire courant;
  auto ancien = std::filesystem::current_path();
  std::filesystem::current_path(courant.chemin);
  auto texte = lancer({"--essai-audit"});
  std::filesystem::current_path(ancien);
  auto l = lignes(texte);
  ASSERT_GE(l.size(), 15u);
  auto noms = noms_sondes();
  for (std::size_t k = 0; k < noms.size(); ++k) EXPECT_EQ(l[k], "sonde " + noms[k]);
  EXPECT_EQ(l[13], "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.");
  EXPECT_EQ(l.back(), "Rapport : audit-linux-essai.html");
  EXPECT_TRUE(std::filesystem::is_regular_file(courant / "audit-linux-essai.html"));
}

}  // namespace

namespace {

// Through the program itself: the switch is dispatched and the process ends with code 0.
TEST(EssaiAudit, ParLeProgramme) {
  kvt_test::DossierTemporaire sortie;
  auto page = sortie / "page.html", console = sortie / "console.txt";
  std::string commande = "'" + kvt_test::executable().string() + "' --essai-audit '" + std::string(KVT_DOSSIER_TESTS) +
                         "/donnees/audit/portable_broadcom' '" + page.string() + "' > '" + console.string() + "'";
  EXPECT_EQ(std::system(commande.c_str()), 0);
  auto l = lignes(kvt_test::lire_fichier(console));
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.");
  EXPECT_EQ(l[1], "  [block] Wi-Fi Broadcom : ne fonctionnera pas immédiatement");
  EXPECT_EQ(l[6], "Rapport : " + page.string());
  EXPECT_TRUE(std::filesystem::is_regular_file(page));
}

}  // namespace
