// "--essai-audit" run through the program itself: saved probe folders, the page path, the probes run live
// against the fake Windows tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "audit/sondes.h"
#include "commun/commandes.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const std::string BLOQUE = "Passage à Linux bloqué en l'état : des prérequis doivent être réglés avant.";
const std::vector<std::string> PHRASES = {
    "Passage à Linux simple : aucun obstacle détecté.",
    "Passage à Linux possible, avec des points d'attention.",
    "Audit incomplet : les informations sur le matériel n'ont pas pu être lues.",
    BLOQUE,
};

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

// The program run from `dossier_courant` with "--essai-audit" and the given arguments.
ResultatCommande essai_audit(const fs::path& dossier_courant, const std::vector<std::string>& suite) {
  std::vector<std::string> commande = {"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                       dossier_courant.string(), kvt_test::executable().string(), "--essai-audit"};
  commande.insert(commande.end(), suite.begin(), suite.end());
  return executer_avec_delai(commande, 300);
}

fs::path dossier_donnees(const std::string& nom) { return fs::path(KVT_DOSSIER_TESTS) / "donnees" / "audit" / nom; }

}  // namespace

TEST(EssaiAudit, DossiersEnregistres) {
  struct Cas {
    std::string dossier;
    std::vector<std::string> lignes;
  };
  const std::vector<Cas> cas{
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
       {BLOQUE, "  [block] Wi-Fi Broadcom : ne fonctionnera pas immédiatement",
        "  [block] Wi-Fi incertain et aucune carte Ethernet", "  [info] Windows 10 : fin de support",
        "  [info] 1 imprimante(s) à vérifier", "  [info] Graphiques Intel : gérés nativement"}},
      {"bitlocker_demarrage_rapide",
       {BLOQUE, "  [block] BitLocker actif : disque chiffré", "  [warn] Démarrage rapide de Windows actif",
        "  [info] Graphiques Intel : gérés nativement", "  [info] Wi-Fi Intel : géré nativement"}},
  };
  kvt_test::DossierTemporaire sortie;
  for (const auto& c : cas) {
    const fs::path page = sortie / (c.dossier + ".html");
    const ResultatCommande r = essai_audit(sortie.chemin, {dossier_donnees(c.dossier).string(), page.string()});
    EXPECT_EQ(r.code, 0) << c.dossier << " " << r.erreur;
    auto attendues = c.lignes;
    attendues.push_back("Rapport : " + page.string());
    EXPECT_EQ(lignes(r.sortie), attendues) << c.dossier;

    const std::string html = kvt_test::lire_fichier(page);
    EXPECT_TRUE(html.starts_with("<!doctype html>")) << c.dossier;
    EXPECT_TRUE(html.ends_with("</section></body></html>")) << c.dossier;
    EXPECT_NE(html.find("<title>Passage à Linux — audit — "), std::string::npos) << c.dossier;
    // The page's band carries the printed sentence.
    EXPECT_NE(html.find(";font-weight:600;margin-top:14px\">" + c.lignes.front() + "</p>"), std::string::npos)
        << c.dossier;
    EXPECT_EQ(html.find("<script"), std::string::npos) << c.dossier;
  }
  // A program named with markup in the saved list shows as text.
  const std::string html = kvt_test::lire_fichier(sortie / "bitlocker_demarrage_rapide.html");
  EXPECT_NE(html.find("<td>&lt;script&gt;alert(1)&lt;/script&gt;</td>"), std::string::npos);
  // The test mode neither writes nor reads an audit file.
  EXPECT_FALSE(fs::exists(sortie / "reglages"));
}

TEST(EssaiAudit, CheminDeLaPage) {
  kvt_test::DossierTemporaire t;
  const std::string sondes = dossier_donnees("pc_32bits").string();
  const fs::path illisible = t / "absent" / "page.html";
  struct Cas {
    std::vector<std::string> suite;
    std::string ligne_rapport;
    fs::path ecrite;  // empty: the page cannot be written
  };
  const std::vector<Cas> cas{
      // Without a page argument, or with an empty one: "audit-linux-essai.html" in the current folder.
      {{sondes}, "Rapport : audit-linux-essai.html", t / "audit-linux-essai.html"},
      {{sondes, ""}, "Rapport : audit-linux-essai.html", t / "audit-linux-essai.html"},
      // A page that cannot be written: the line is printed all the same and the run still succeeds.
      {{sondes, illisible.string()}, "Rapport : " + illisible.string(), {}},
  };
  for (const auto& c : cas) {
    fs::remove(t / "audit-linux-essai.html");
    const ResultatCommande r = essai_audit(t.chemin, c.suite);
    EXPECT_EQ(r.code, 0) << r.erreur;
    const auto l = lignes(r.sortie);
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front(), "Passage à Linux possible, avec des points d'attention.");
    EXPECT_EQ(l.back(), c.ligne_rapport);
    if (!c.ecrite.empty()) {
      EXPECT_TRUE(fs::is_regular_file(c.ecrite)) << c.ligne_rapport;
    }
  }
  EXPECT_FALSE(fs::exists(illisible.parent_path()));
}

TEST(EssaiAudit, SondesDeCePc) {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire t;
  const auto noms = noms_sondes();
  ASSERT_EQ(noms.size(), 13u);
  // No folder, or an empty one: the probes run here, one "sonde" line each, in running order.
  for (const std::vector<std::string>& suite : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    fs::remove(t / "audit-linux-essai.html");
    const ResultatCommande r = essai_audit(t.chemin, suite);
    ASSERT_EQ(r.code, 0) << r.erreur;
    const auto l = lignes(r.sortie);
    ASSERT_GE(l.size(), noms.size() + 2) << r.sortie;
    for (std::size_t k = 0; k < noms.size(); ++k) EXPECT_EQ(l[k], "sonde " + noms[k]);
    EXPECT_EQ(l[noms.size()], BLOQUE);
    for (std::size_t k = noms.size() + 1; k + 1 < l.size(); ++k) EXPECT_TRUE(l[k].starts_with("  [")) << l[k];
    EXPECT_EQ(l.back(), "Rapport : audit-linux-essai.html");
    EXPECT_TRUE(fs::is_regular_file(t / "audit-linux-essai.html"));
  }
  // The probes and the program list went through the (fake) Windows tools.
  const auto appels = faux.appels();
  for (const char* outil : {"powershell|", "manage-bde|", "netsh|"})
    EXPECT_TRUE(std::any_of(appels.begin(), appels.end(), [&](const std::string& a) { return a.starts_with(outil); }))
        << outil;
}
