// The audit of saved probe folders (tests/donnees/audit/<cas>): verdict sentence and findings.
#include <gtest/gtest.h>

#include "audit/regles.h"
#include "audit/sondes.h"
#include "support/support.h"

namespace {

std::vector<std::string> lignes(const Audit& a) {
  std::vector<std::string> v{phrase_verdict_audit(a.verdict)};
  for (const auto& c : a.constats) v.push_back("  [" + c.gravite + "] " + c.titre);
  return v;
}

TEST(DossiersSondes, VerdictEtConstats) {
  struct Cas {
    std::string dossier;
    std::vector<std::string> lignes;
    std::vector<std::string> distributions;
  };
  std::vector<Cas> cas{
      {"vide",
       {"Audit incomplet : les informations sur le matériel n'ont pas pu être lues."},
       {"Linux Mint (XFCE)", "Lubuntu", "Debian stable"}},
      {"bureau_nvidia",
       {"Passage à Linux possible, avec des points d'attention.", "  [warn] Secure Boot actif",
        "  [info] Carte NVIDIA récente : pilote 570+ disponible"},
       {"Linux Mint (Cinnamon)", "Zorin OS", "Bazzite"}},
      {"pc_32bits",
       {"Passage à Linux possible, avec des points d'attention.",
        "  [warn] Processeur 32 bits : choix de distributions très restreint",
        "  [warn] Mémoire vive très limitée (2,0 Go)", "  [info] Windows 7 : fin de support",
        "  [info] 1 imprimante(s) à vérifier", "  [info] Graphiques Intel : gérés nativement",
        "  [info] Wi-Fi Intel : géré nativement"},
       {"MX Linux (32 bits)", "antiX", "Debian stable (32 bits)"}},
      {"portable_broadcom",
       {"Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.",
        "  [block] Wi-Fi Broadcom : ne fonctionnera pas immédiatement",
        "  [block] Wi-Fi incertain et aucune carte Ethernet", "  [info] Windows 10 : fin de support",
        "  [info] 1 imprimante(s) à vérifier", "  [info] Graphiques Intel : gérés nativement"},
       {"Linux Mint (Cinnamon)", "Zorin OS", "Linux Mint (XFCE)"}},
      {"bitlocker_demarrage_rapide",
       {"Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.",
        "  [block] BitLocker actif : disque chiffré", "  [warn] Démarrage rapide de Windows actif",
        "  [info] Graphiques Intel : gérés nativement", "  [info] Wi-Fi Intel : géré nativement"},
       {"Linux Mint (Cinnamon)", "Zorin OS", "Linux Mint (XFCE)"}},
  };
  for (const auto& c : cas) {
    auto enregistrees = sondes_depuis_dossier(std::filesystem::path(KVT_DOSSIER_TESTS) / "donnees/audit" / c.dossier);
    EXPECT_EQ(enregistrees.sondes.size(), 13u);
    auto audit = auditer(enregistrees.sondes, enregistrees.logiciels);
    EXPECT_EQ(lignes(audit), c.lignes) << c.dossier;
    std::vector<std::string> distributions;
    for (const auto& d : audit.distributions) distributions.push_back(d.nom);
    EXPECT_EQ(distributions, c.distributions) << c.dossier;
    auto relu = lire_audit(*ecrire_audit(audit));
    ASSERT_TRUE(relu.ok()) << c.dossier;
    EXPECT_EQ(*relu, audit) << c.dossier;
  }
}

TEST(DossiersSondes, InventaireEtLogiciels) {
  auto dossier = std::filesystem::path(KVT_DOSSIER_TESTS) / "donnees/audit";
  auto portable = sondes_depuis_dossier(dossier / "portable_broadcom");
  auto a = auditer(portable.sondes, portable.logiciels);
  EXPECT_TRUE(a.inventaire.portable);
  EXPECT_FALSE(a.inventaire.bitlocker.has_value());  // access denied: unknown, not "not encrypted"
  EXPECT_EQ(a.inventaire.wifi, (std::vector<std::string>{"Maison_5G", "iPhone de Julie"}));
  EXPECT_EQ(a.inventaire.reseau.size(), 1u);
  EXPECT_EQ(portable.sondes.at("firmware"), "firmware_type=UEFI\r\nsecureboot=0\r\n\nhiberboot=0\r\n");

  auto bureau = sondes_depuis_dossier(dossier / "bureau_nvidia");
  a = auditer(bureau.sondes, bureau.logiciels);
  EXPECT_EQ(a.inventaire.bitlocker, false);
  EXPECT_FALSE(a.inventaire.portable);
  EXPECT_EQ(a.inventaire.cpu, "AMD Ryzen 7 7700X 8-Core Processor");
  std::vector<std::pair<std::string, std::string>> logiciels;
  for (const auto& c : a.logiciels) logiciels.emplace_back(c.windows, c.verdict);
  EXPECT_EQ(logiciels, (std::vector<std::pair<std::string, std::string>>{
                           {"Battle.net", "wine"}, {"Discord", "same"}, {"Google Chrome", "same"}, {"Steam", "same"}}));

  auto chiffre = sondes_depuis_dossier(dossier / "bitlocker_demarrage_rapide");
  EXPECT_EQ(auditer(chiffre.sondes, {}).inventaire.bitlocker, true);  // "100.0%" with protection suspended
  EXPECT_EQ(chiffre.logiciels.size(), 4u);

  auto vide = sondes_depuis_dossier(dossier / "vide");
  EXPECT_TRUE(vide.logiciels.empty());
  auto absent = sondes_depuis_dossier(dossier / "dossier-absent");
  EXPECT_EQ(absent.sondes.size(), 13u);
  EXPECT_EQ(absent.sondes.at("firmware"), "\n");
}

}  // namespace
