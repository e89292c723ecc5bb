/*
 * Checks three helpers of the machine module. hex_aleatoire must give two lowercase hex digits per
 * byte and differ between calls. nom_machine must return COMPUTERNAME as set, accented or empty.
 * lire_interface must read interface.json under the configuration folder into a map only when it
 * holds a JSON object, and give an empty map otherwise.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "commun/machine.h"
#include "plateforme/plateforme.h"
#include "socle/utf8.h"
#include "support/support.h"

TEST(Machine, HexAleatoire) {
  struct Cas {
    std::size_t octets;
  };
  // Zero bytes gives an empty string, which passes the digit check trivially.
  for (const auto& c : {Cas{0}, Cas{4}, Cas{6}, Cas{32}}) {
    auto h = hex_aleatoire(c.octets);
    EXPECT_EQ(h.size(), 2 * c.octets);
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](char x) { return (x >= '0' && x <= '9') || (x >= 'a' && x <= 'f'); }))
        << h;
  }
  std::set<std::string> vus;
  // Fifty draws of 16 bytes must all differ, since any repeat would shrink the set below 50.
  for (int i = 0; i < 50; ++i) vus.insert(hex_aleatoire(16));
  EXPECT_EQ(vus.size(), 50u);
  EXPECT_NE(hex_aleatoire(16), std::string(32, '0'));
}

TEST(Machine, NomMachine) {
  {
    kvt_test::VariableTemporaire v("COMPUTERNAME", "PC-ÉLODIE");
    EXPECT_EQ(nom_machine(), "PC-ÉLODIE");
  }
  {
    kvt_test::VariableTemporaire v("COMPUTERNAME", "");
    EXPECT_EQ(nom_machine(), "");
  }
}

TEST(Machine, LireInterface) {
  struct Cas {
    std::optional<std::string> contenu;  // absent: no file
    std::size_t nombre_cles;
  };
  // Only the object case yields entries: its two keys, theme and autre. A missing file, an array,
  // a bare string, truncated JSON and an empty file all give an empty map.
  const Cas cas[] = {
      {std::nullopt, 0},
      {R"({"theme": "sombre", "autre": [1, 2]})", 2},
      {"[1, 2, 3]", 0},
      {"\"sombre\"", 0},
      {"{\"theme\": ", 0},
      {"", 0},
  };
  // The variable that names the configuration folder on this system.
  const std::string configuration = sous_linux ? "XDG_CONFIG_HOME" : "APPDATA";
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    kvt_test::VariableTemporaire xdg(configuration, texte_natif_chemin(d.chemin));
    // The file goes under KorvanetMigration inside the folder the variable names, so each case
    // reads its own fresh copy.
    if (c.contenu) kvt_test::ecrire_fichier(d / "KorvanetMigration/interface.json", *c.contenu);
    auto m = lire_interface();
    EXPECT_EQ(m.size(), c.nombre_cles) << c.contenu.value_or("(absent)");
    if (c.nombre_cles) {
      EXPECT_EQ(m.at("theme"), "sombre");
    }
  }
  // A folder in place of the file.
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg(configuration, texte_natif_chemin(d.chemin));
  // A folder stands where the file should be; reading it must not fail, only give nothing.
  std::filesystem::create_directories(d / "KorvanetMigration/interface.json");
  EXPECT_TRUE(lire_interface().empty());
}
