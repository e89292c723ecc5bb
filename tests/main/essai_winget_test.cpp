#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "main/essai_winget.h"
#include "support/support.h"

namespace {

const std::string texte_1 = "Activation de winget (Programme d'installation d'application)…";
const std::string texte_2 = "Téléchargement et installation de winget (Microsoft), une à trois minutes…";
const std::string echec =
    "Installation automatique de winget impossible (Accès refusé.). Vérifier la connexion Internet, ou installer "
    "« Programme d'installation d'application » depuis le Microsoft Store, puis réessayer.";

// Fake winget.exe and powershell first on PATH, with their canned outputs in a folder of the test.
struct BancWinget {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::VariableTemporaire local{"LOCALAPPDATA", std::nullopt};
  void ecrire(const std::string& rel, const std::string& contenu) { kvt_test::ecrire_fichier(sorties / rel, contenu); }
};

std::vector<std::string> lignes_de(const std::string& texte) {
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    auto fin = texte.find('\n', debut);
    if (fin == std::string::npos) fin = texte.size();
    lignes.push_back(texte.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return lignes;
}

// Each line is "[{:5.1} s] " then a message: checks the form of the time field and keeps the messages.
std::vector<std::string> messages(const std::vector<std::string>& lignes) {
  static const std::regex temps(R"(^\[ {0,2}\d{1,3}\.\d s\] )");
  std::vector<std::string> m;
  for (const auto& l : lignes) {
    std::smatch s;
    EXPECT_TRUE(std::regex_search(l, s, temps)) << l;
    m.push_back(s.ready() && !s.empty() ? l.substr(s.length()) : l);
  }
  return m;
}

std::string essai_en_memoire(int& pauses) {
  std::FILE* f = std::tmpfile();
  essai_winget_avec([&] { ++pauses; }, f);
  std::rewind(f);
  std::string texte;
  char tampon[4096];
  for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, f)) > 0;) texte.append(tampon, n);
  std::fclose(f);
  return texte;
}

// Runs the program itself with "--essai-winget"; its standard output.
std::string essai_executable(int& code) {
  auto e = kvt_test::executer_programme({"--essai-winget"});
  code = e.code;
  return e.sortie;
}

}  // namespace

TEST(EssaiWinget, UtilisableDEmblee) {
  BancWinget banc;
  banc.ecrire("winget_version.txt", "v1.9.25200\n");
  int code = -1;
  auto lignes = lignes_de(essai_executable(code));
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(messages(lignes), (std::vector<std::string>{"winget fonctionne : true", "résultat : Ok(())"}));
}

TEST(EssaiWinget, UtilisableApresLePremierScript) {
  BancWinget banc;
  banc.ecrire("powershell/Add-AppxPackage.sortie", "");
  banc.ecrire("powershell/Add-AppxPackage.effet", "printf 'v1.9.25200\\n' > \"$KVT_FAUX_SORTIES/winget_version.txt\"\n");
  int code = -1;
  auto lignes = lignes_de(essai_executable(code));
  EXPECT_EQ(code, 0);
  ASSERT_EQ(lignes.size(), 3u);
  EXPECT_EQ(messages(lignes), (std::vector<std::string>{"winget fonctionne : false", texte_1, "résultat : Ok(())"}));
  // The test of the first line, the activation's own first test, the script, one test right after it.
  auto appels = banc.faux.appels();
  ASSERT_EQ(appels.size(), 4u);
  EXPECT_EQ(appels[0], "winget.exe|--version");
  EXPECT_EQ(appels[1], "winget.exe|--version");
  EXPECT_EQ(appels[2].rfind("powershell|", 0), 0u);
  EXPECT_EQ(appels[3], "winget.exe|--version");
}

TEST(EssaiWinget, JamaisUtilisable) {
  BancWinget banc;
  banc.ecrire("powershell/Repair-WinGetPackageManager.sortie", "ERREUR ERREUR Accès refusé.\r\n");
  int pauses = 0;
  auto lignes = lignes_de(essai_en_memoire(pauses));
  EXPECT_EQ(pauses, 40);
  ASSERT_EQ(lignes.size(), 4u);
  EXPECT_EQ(messages(lignes), (std::vector<std::string>{"winget fonctionne : false", texte_1, texte_2,
                                                        "résultat : Err(\"" + echec + "\")"}));
}

// The first line's time is read before winget is asked: about 0.0 s however long winget takes to answer.
TEST(EssaiWinget, PremiereLigneAvantLeTestDeWinget) {
  BancWinget banc;
  banc.ecrire("winget_version.txt", "v1.9.25200\n");
  banc.ecrire("winget_version.attente", "0.6");
  int pauses = 0;
  auto lignes = lignes_de(essai_en_memoire(pauses));
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0], "[  0.0 s] winget fonctionne : true");
  // The last line counts the time winget took.
  EXPECT_TRUE(lignes[1].ends_with(" s] résultat : Ok(())")) << lignes[1];
  EXPECT_GE(std::stod(lignes[1].substr(1)), 0.5) << lignes[1];
}
