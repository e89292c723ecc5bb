#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "commun/machine.h"
#include "support/support.h"

TEST(Machine, HexAleatoire) {
  struct Cas {
    std::size_t octets;
  };
  for (const auto& c : {Cas{0}, Cas{4}, Cas{6}, Cas{32}}) {
    auto h = hex_aleatoire(c.octets);
    EXPECT_EQ(h.size(), 2 * c.octets);
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](char x) { return (x >= '0' && x <= '9') || (x >= 'a' && x <= 'f'); }))
        << h;
  }
  std::set<std::string> vus;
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
  // Unset, or not valid text: the host name file, trimmed, else "PC".
  for (std::optional<std::string> valeur : {std::optional<std::string>(), std::optional<std::string>("\xff")}) {
    kvt_test::VariableTemporaire v("COMPUTERNAME", valeur);
    std::string attendu = "PC";
    std::ifstream f("/etc/hostname");
    if (f) {
      std::ostringstream s;
      s << f.rdbuf();
      attendu = s.str();
      attendu.erase(0, attendu.find_first_not_of(" \t\r\n"));
      attendu.erase(attendu.find_last_not_of(" \t\r\n") + 1);
    }
    EXPECT_EQ(nom_machine(), attendu);
    EXPECT_EQ(nom_machine().find_first_of(" \n"), std::string::npos);
  }
}

TEST(Machine, DossierDonnees) {
  kvt_test::DossierTemporaire d;
  {
    // The configuration folder of XDG, never APPDATA on Linux; reading the path creates nothing.
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", (d / "xdg").string());
    kvt_test::VariableTemporaire appdata("APPDATA", (d / "roaming").string());
    EXPECT_EQ(dossier_donnees(), d / "xdg" / "KorvanetMigration");
    EXPECT_FALSE(std::filesystem::exists(d / "xdg"));
    EXPECT_FALSE(std::filesystem::exists(d / "roaming"));
  }
  {
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", std::nullopt);
    kvt_test::VariableTemporaire home("HOME", (d / "maison").string());
    EXPECT_EQ(dossier_donnees(), d / "maison" / ".config" / "KorvanetMigration");
    EXPECT_FALSE(std::filesystem::exists(d / "maison"));
  }
  {
    // A relative XDG_CONFIG_HOME is ignored: never under the current folder.
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", "relatif");
    kvt_test::VariableTemporaire home("HOME", (d / "maison").string());
    EXPECT_EQ(dossier_donnees(), d / "maison" / ".config" / "KorvanetMigration");
  }
}

TEST(Machine, LireInterface) {
  struct Cas {
    std::optional<std::string> contenu;  // absent: no file
    std::size_t nombre_cles;
  };
  const Cas cas[] = {
      {std::nullopt, 0},
      {R"({"theme": "sombre", "autre": [1, 2]})", 2},
      {"[1, 2, 3]", 0},
      {"\"sombre\"", 0},
      {"{\"theme\": ", 0},
      {"", 0},
  };
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
    if (c.contenu) kvt_test::ecrire_fichier(d / "KorvanetMigration/interface.json", *c.contenu);
    auto m = lire_interface();
    EXPECT_EQ(m.size(), c.nombre_cles) << c.contenu.value_or("(absent)");
    if (c.nombre_cles) {
      EXPECT_EQ(m.at("theme"), "sombre");
    }
  }
  // A folder in place of the file.
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", d.chemin.string());
  std::filesystem::create_directories(d / "KorvanetMigration/interface.json");
  EXPECT_TRUE(lire_interface().empty());
}
