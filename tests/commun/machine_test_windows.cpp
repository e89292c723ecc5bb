/*
 * Checks Windows-only fallbacks: without COMPUTERNAME the machine name is "PC", and the data
 * folder comes from APPDATA, then USERPROFILE when APPDATA is empty, then the current folder.
 */
#include <gtest/gtest.h>

#include "commun/machine.h"
#include "socle/utf8.h"
#include "support/support.h"

TEST(Machine, NomMachineSansVariable) {
  kvt_test::VariableTemporaire v("COMPUTERNAME", std::nullopt);
  EXPECT_EQ(nom_machine(), "PC");
}

// APPDATA, else USERPROFILE, else the current folder; reading the path creates nothing.
TEST(Machine, DossierDonnees) {
  kvt_test::DossierTemporaire d;
  // The accented folder name checks that a non-ASCII APPDATA round-trips through the native text
  // conversion.
  const std::filesystem::path roaming = d.chemin / chemin_utf8("Roaming é");
  struct Cas {
    std::optional<std::string> appdata;
    std::optional<std::string> profil;
    std::filesystem::path attendu;
  };
  const Cas cas[] = {
      {texte_natif_chemin(roaming), texte_natif_chemin(d / "profil"), roaming / "KorvanetMigration"},
      {"", texte_natif_chemin(d / "profil"), d / "profil" / "KorvanetMigration"},
      {std::nullopt, std::nullopt, std::filesystem::path(".") / "KorvanetMigration"},
  };
  for (const auto& c : cas) {
    kvt_test::VariableTemporaire appdata("APPDATA", c.appdata);
    kvt_test::VariableTemporaire profil("USERPROFILE", c.profil);
    EXPECT_EQ(dossier_donnees(), c.attendu);
  }
  // The temporary folder stays empty, so computing each path created no folder.
  EXPECT_TRUE(std::filesystem::is_empty(d.chemin));
}
