#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logiciels/inventaire_logiciels.h"
#include "logiciels/nom_logiciel.h"

namespace {

std::vector<std::string> cles_de(const std::vector<std::string>& noms) {
  std::vector<std::string> cles;
  for (const auto& n : noms) cles.push_back(cle_nom_logiciel(n));
  return cles;
}

std::vector<std::string> noms_de(const std::vector<LogicielRegistre>& liste) {
  std::vector<std::string> noms;
  for (const auto& l : liste) noms.push_back(l.nom);
  return noms;
}

}  // namespace

TEST(Manuels, Regle) {
  struct Cas {
    std::string nom;
    std::vector<std::string> winget;      // package names
    std::vector<LogicielRegistre> registre;
    std::vector<std::string> manuels;
  };
  const std::vector<Cas> cas = {
      {"prefixe de la cle du registre", {"Mozilla Firefox (x64 fr)"}, {{"Mozilla Firefox ESR", "115", "Mozilla", false}}, {}},
      {"cle du registre prefixe", {"Zoom Workplace"}, {{"Zoom", "6.0", "Zoom", false}}, {}},
      {"cle winget courte", {"VLC"}, {{"VLC media player", "3.0", "", false}, {"VLC", "", "", false}}, {"VLC media player"}},
      {"egalite exacte courte", {"Git"}, {{"Git 2.43.0", "2.43.0", "", false}}, {}},
      {"bruit jamais", {}, {{"Realtek Audio Driver", "", "", true}, {"Notepad++ (64-bit x64)", "8.6", "", false}},
       {"Notepad++ (64-bit x64)"}},
      {"cle vide du registre", {"Zoom Workplace"}, {{"---", "", "", false}}, {}},
      {"cle vide sans winget long", {"VLC"}, {{"---", "", "", false}}, {"---"}},
      {"ordre du registre", {"7-Zip"}, {{"b", "", "", false}, {"7-Zip 23.01 (x64)", "", "", false}, {"a", "", "", false}},
       {"b", "a"}},
      {"accents", {"Éditeur Pro"}, {{"editeur pro 2", "", "", false}}, {}},
  };
  for (const auto& c : cas) {
    auto manuels = filtrer_manuels(c.registre, cles_de(c.winget));
    EXPECT_EQ(noms_de(manuels), c.manuels) << c.nom;
  }
  // A kept program is copied whole.
  auto m = filtrer_manuels({{"Outil", "1.2", "Éditeur", false}}, {});
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].version, "1.2");
  EXPECT_EQ(m[0].editeur, "Éditeur");
}

// A name written only in another script (Cyrillic, Chinese, Greek...) has an empty key: it matches no
// winget package, and stays to be reinstalled by hand.
TEST(Manuels, NomsDansUneAutreEcriture) {
  const std::vector<LogicielRegistre> registre = {
      {"Яндекс Браузер", "24.1", "ООО «ЯНДЕКС»", false}, {"微信", "3.9.12", "Tencent", false},
      {"Mozilla Firefox (x64 fr)", "128.0", "Mozilla", false}};
  auto manuels = filtrer_manuels(registre, cles_de({"Mozilla Firefox (x64 fr)", "Notepad++"}));
  EXPECT_EQ(noms_de(manuels), (std::vector<std::string>{"Яндекс Браузер", "微信"}));
}
