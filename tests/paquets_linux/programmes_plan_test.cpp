/*
 * Tests plan_linux, which gets the list of programs for a Linux plan from a migration folder. It
 * uses the saved Linux audit reglages/audit-linux.json when that lists programs; otherwise it
 * turns the software inventory in reglages/logiciels.json into "unknown" matches. The helpers
 * write an inventory through texte_logiciels and keep only the Windows names of a result.
 */
#include <gtest/gtest.h>

#include "paquets_linux/plan.h"
#include "support/support.h"

namespace {

using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;

// The Windows names are kept in result order, so the tests check the order as well as the content.
std::vector<std::string> noms(const std::vector<Correspondance>& l) {
  std::vector<std::string> r;
  for (const auto& c : l) r.push_back(c.windows);
  return r;
}

void ecrire_inventaire(const DossierTemporaire& d, const InventaireLogiciels& inv) {
  auto texte = texte_logiciels(inv);
  // An ASSERT in a void helper leaves only the helper when it fails; the test goes on, and later
  // checks then report the missing file.
  ASSERT_TRUE(texte.ok());
  ecrire_fichier(d / "reglages/logiciels.json", *texte);
}

TEST(ProgrammesPlan, NomsDeLInventaire) {
  InventaireLogiciels inv;
  inv.registre = {{"Outil B", "1", "", false}, {"Mise à jour", "", "", true}, {"   ", "", "", false},
                  {" Outil A ", "", "", false}};
  inv.winget = {{"Paquet W", "X.W", "1", "winget"}, {"", "X.Vide", "", "winget"}, {"\t", "X.Blanc", "", ""}};
  inv.manuels = {{"Manuel", "", "", false}};
  // Entries flagged true in their fourth field are skipped, and blank names (spaces, a tab, empty)
  // are dropped. Other names stay untrimmed (" Outil A "), and winget names come after registry
  // names. manuels are not read.
  EXPECT_EQ(noms_logiciels_plan(inv), (std::vector<std::string>{"Outil B", " Outil A ", "Paquet W"}));
}

// The audit wins over the inventory: "Autre Programme" never appears. An entry is either an object
// or a [name, verdict] pair, and targets are triples. A missing note reads as "".
TEST(ProgrammesPlan, AuditEnregistrePrioritaire) {
  DossierTemporaire d;
  InventaireLogiciels inv;
  inv.registre = {{"Autre Programme", "", "", false}};
  ecrire_inventaire(d, inv);
  ecrire_fichier(d / "reglages/audit-linux.json",
                 R"({"verdict": "warn", "logiciels": [
                      {"windows": "Steam", "verdict": "same", "cibles": [["natif", "steam", "Steam"]], "note": ""},
                      ["Outil Maison", "unknown"]]})");
  auto l = plan_linux(d.chemin);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], (Correspondance{"Steam", "same", {{"natif", "steam", "Steam"}}, ""}));
  EXPECT_EQ(l[1], (Correspondance{"Outil Maison", "unknown", {}, ""}));
}

// Any audit that is absent, has no program list, fails to read, repeats a key, has text after it
// or is not JSON sends plan_linux back to the inventory. That holds even when one copy of the
// repeated key lists a program.
TEST(ProgrammesPlan, RepliSurLInventaire) {
  struct Cas {
    const char* titre;
    std::optional<std::string> audit;
  };
  const Cas cas[] = {
      {"pas d'audit", std::nullopt},
      {"audit sans programmes", "{}"},
      {"audit vide en tableau", "[]"},
      {"audit invalide", R"({"verdict": null})"},
      {"clé répétée", R"({"logiciels": [], "logiciels": [["Steam", "same"]]})"},
      {"texte après", R"({"logiciels": [["Steam", "same"]]} x)"},
      {"pas du JSON", "Steam"},
  };
  InventaireLogiciels inv;
  // Equal keys: case variants next to each other after sorting lose their second one; the accented
  // variant sorts after "Fichier Bidule" and stays.
  inv.registre = {{"Éditeur Zêta", "", "", false}, {"Outil Maison", "", "", false}, {"Fichier Bidule", "", "", false}};
  inv.winget = {{"OUTIL MAISON", "X.Y", "", "winget"}, {"Editeur Zeta", "X.Z", "", "winget"}};
  for (const auto& c : cas) {
    DossierTemporaire d;
    ecrire_inventaire(d, inv);
    if (c.audit) ecrire_fichier(d / "reglages/audit-linux.json", *c.audit);
    auto l = plan_linux(d.chemin);
    // The inventory names come out sorted, the registry's "Outil Maison" stands for "OUTIL
    // MAISON", and every verdict is "unknown".
    EXPECT_EQ(noms(l), (std::vector<std::string>{"Editeur Zeta", "Fichier Bidule", "Outil Maison", "Éditeur Zêta"}))
        << c.titre;
    for (const auto& p : l) EXPECT_EQ(p.verdict, "unknown") << c.titre;
  }
}

// Names written only in another script all have the empty key: none of them hides another.
TEST(ProgrammesPlan, NomsDansUneAutreEcriture) {
  DossierTemporaire d;
  InventaireLogiciels inv;
  inv.registre = {{"Яндекс Браузер", "", "", false}, {"Яндекс Диск", "", "", false}, {"微信", "", "", false}};
  ecrire_inventaire(d, inv);
  // With equal keys, the three names come out in inventory order.
  EXPECT_EQ(noms(plan_linux(d.chemin)), (std::vector<std::string>{"Яндекс Браузер", "Яндекс Диск", "微信"}));
}

TEST(ProgrammesPlan, DossierSansRien) {
  DossierTemporaire d;
  // An empty folder and a missing folder both give an empty list rather than an error.
  EXPECT_TRUE(plan_linux(d.chemin).empty());
  EXPECT_TRUE(plan_linux(d / "absent").empty());
}

}  // namespace
