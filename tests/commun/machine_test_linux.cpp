#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commun/machine.h"
#include "socle/utf8.h"
#include "support/support.h"

// Unset, or not valid text: the host name file, trimmed, else "PC".
TEST(Machine, NomMachineSansVariable) {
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
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", texte_natif_chemin(d / "xdg"));
    kvt_test::VariableTemporaire appdata("APPDATA", texte_natif_chemin(d / "roaming"));
    EXPECT_EQ(dossier_donnees(), d / "xdg" / "KorvanetMigration");
    EXPECT_FALSE(std::filesystem::exists(d / "xdg"));
    EXPECT_FALSE(std::filesystem::exists(d / "roaming"));
  }
  {
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", std::nullopt);
    kvt_test::VariableTemporaire home("HOME", texte_natif_chemin(d / "maison"));
    EXPECT_EQ(dossier_donnees(), d / "maison" / ".config" / "KorvanetMigration");
    EXPECT_FALSE(std::filesystem::exists(d / "maison"));
  }
  {
    // A relative XDG_CONFIG_HOME is ignored: never under the current folder.
    kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", "relatif");
    kvt_test::VariableTemporaire home("HOME", texte_natif_chemin(d / "maison"));
    EXPECT_EQ(dossier_donnees(), d / "maison" / ".config" / "KorvanetMigration");
  }
}
