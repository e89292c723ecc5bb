#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logiciels/inventaire_registre.h"
#include "support/support.h"

namespace {

struct AttenduRegistre {
  std::string nom, version, editeur;
  bool bruit = false;
};

void comparer_registre(const std::vector<LogicielRegistre>& liste, const std::vector<AttenduRegistre>& attendu,
                       const std::string& cas) {
  ASSERT_EQ(liste.size(), attendu.size()) << cas;
  for (std::size_t i = 0; i < liste.size(); ++i) {
    EXPECT_EQ(liste[i].nom, attendu[i].nom) << cas;
    EXPECT_EQ(liste[i].version, attendu[i].version) << cas;
    EXPECT_EQ(liste[i].editeur, attendu[i].editeur) << cas;
    EXPECT_EQ(liste[i].bruit, attendu[i].bruit) << cas;
  }
}

}  // namespace

TEST(InventaireRegistre, SortieDuScript) {
  struct Cas {
    std::string nom;
    std::string sortie;
    std::vector<AttenduRegistre> attendu;
  };
  const std::vector<Cas> cas = {
      {"sans marqueur", R"([{"nom":"A"}])", {}},
      {"fin avant debut", "J>>>\n<<<J\n[{\"nom\":\"A\"}]\n", {}},
      {"tableau vide", "<<<J\n[]\nJ>>>\n", {}},
      {"objet seul", "AVERTISSEMENT : rien\r\n<<<J\r\n{\"nom\":\"7-Zip\",\"version\":\"23.01\",\"editeur\":\"Igor Pavlov\"}\r\nJ>>>\r\n",
       {{"7-Zip", "23.01", "Igor Pavlov", false}}},
      {"doublons", R"(<<<J [{"nom":"Foo  Bar ","version":"1"},{"nom":"foo bar","version":"2"}] J>>>)",
       {{"Foo Bar", "1", "", false}}},
      {"doublon accentue", R"(<<<J [{"nom":"ÉDITEUR"},{"nom":"éditeur"}] J>>>)", {{"ÉDITEUR", "", "", false}}},
      {"types", R"(<<<J [{"nom":"\tA\u00a0 b ","version":3,"editeur":null},{"nom":" "},{"version":"1"},{"nom":null},{"nom":5},7,"x"] J>>>)",
       {{"A b", "", "", false}}},
      {"ordre", R"(<<<J [{"nom":"zeta"},{"nom":"Émile"},{"nom":"beta"},{"nom":"Alpha"},{"nom":"alpha 2"}] J>>>)",
       {{"Alpha", "", "", false}, {"alpha 2", "", "", false}, {"beta", "", "", false}, {"zeta", "", "", false},
        {"Émile", "", "", false}}},
      {"bruit garde", R"(<<<J [{"nom":"Realtek Audio Driver","version":"6.0","editeur":"Realtek"},{"nom":"VLC media player"}] J>>>)",
       {{"Realtek Audio Driver", "6.0", "Realtek", true}, {"VLC media player", "", "", false}}},
      {"json invalide", "<<<J\n[{\"nom\":\"A\"\nJ>>>", {}},
      {"autre valeur", "<<<J\n\"A\"\nJ>>>", {}},
      {"premiers marqueurs", "<<<J [{\"nom\":\"A\"}] J>>> <<<J [{\"nom\":\"B\"}] J>>>", {{"A", "", "", false}}},
  };
  for (const auto& c : cas) comparer_registre(analyser_inventaire_registre(c.sortie), c.attendu, c.nom);
}

TEST(InventaireRegistre, AvecFauxPowershell) {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::VariableTemporaire var("KVT_FAUX_SORTIES", sorties.chemin.string());

  // No answer from PowerShell: an empty list.
  EXPECT_TRUE(inventaire_registre().empty());

  kvt_test::ecrire_fichier(sorties / "powershell/Uninstall.sortie",
                           "<<<J\n[{\"nom\":\"Mozilla Firefox (x64 fr)\",\"version\":\"128.0\",\"editeur\":\"Mozilla\"},"
                           "{\"nom\":\"KB5034441\",\"version\":\"\",\"editeur\":\"Microsoft\"}]\nJ>>>\n");
  kvt_test::ecrire_fichier(sorties / "powershell/Uninstall.erreur", "Get-ItemProperty : accès refusé\n");
  auto liste = inventaire_registre();
  comparer_registre(liste,
                    {{"KB5034441", "", "Microsoft", true}, {"Mozilla Firefox (x64 fr)", "128.0", "Mozilla", false}},
                    "faux powershell");

  // The script reads the three Uninstall keys and frames its JSON with the markers.
  std::string scripts = kvt_test::lire_fichier(sorties / "powershell_scripts.log");
  for (const char* attendu : {R"(HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\*)",
                              R"(HKLM:\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\*)",
                              R"(HKCU:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\*)", "Sort-Object DisplayName -Unique",
                              "'<<<J'", "ConvertTo-Json -InputObject $l -Compress", "'J>>>'"})
    EXPECT_NE(scripts.find(attendu), std::string::npos) << attendu;
  auto appels = faux.appels();
  ASSERT_EQ(appels.size(), 2u);
  EXPECT_EQ(appels[1].rfind("powershell|", 0), 0u);
}
