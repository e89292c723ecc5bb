/*
 * Tests lancer_powershell against the interpreter behind env.faux. A test may first write the
 * output, error and exit-code files in env.sorties that env.faux answers with. It then runs a
 * script and checks the returned code and text, the command line env.faux logged, and that the
 * .ps1 file written under env.temp is gone afterwards. Other tests cover the time limit, a script
 * that cannot be written, a missing interpreter, concurrent calls, a held first call and calls
 * made while the program is ending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commun/commandes.h"
#include "plateforme/arret_programme.h"
#include "plateforme/environnement.h"
#include "plateforme/processus.h"
#include "powershell_essai.h"
#include "support/support.h"

using namespace powershell_essai;

TEST(Powershell, FichierArgumentsEtTexte) {
  Environnement env;
  const std::string script = "Write-Output 'é'\r\nWrite-Error 'x'\n";
  // The second argument is the time limit. With 1 in DelaiDepasse a 600-second sleep gives code
  // -2.
  auto r = lancer_powershell(script, 60);
  EXPECT_EQ(r.code, 0);
  // Output, then error output, nothing between (the fake writes its error first).
  EXPECT_EQ(r.texte, "sortie powershell\nerreur powershell\n");

  auto appels = env.faux.appels();
  ASSERT_EQ(appels.size(), 1u);
  auto champs = decouper(appels[0]);
  ASSERT_EQ(champs.size(), 7u);
  EXPECT_EQ(champs[0], "powershell");
  const std::vector<std::string> attendus{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File"};
  EXPECT_EQ(std::vector<std::string>(champs.begin() + 1, champs.begin() + 6), attendus);

  std::filesystem::path fichier(champs[6]);
  EXPECT_EQ(fichier.parent_path(), env.temp.chemin);
  // The name carries this process's id and eight lower-case hex characters. For process 1234 that
  // gives, for example, kvt_mig_1234_0a1b2c3d.ps1.
  std::regex nom("kvt_mig_" + std::to_string(identifiant_processus()) + "_[0-9a-f]{8}\\.ps1");
  EXPECT_TRUE(std::regex_match(fichier.filename().string(), nom)) << fichier;

  EXPECT_EQ(kvt_test::lire_fichier(env.sorties / "powershell_script.ps1"), prelude + script);
  // The script is removed before lancer_powershell returns, and nothing else is left in the
  // temporary folder.
  EXPECT_FALSE(std::filesystem::exists(fichier));
  EXPECT_TRUE(dossier_vide(env.temp.chemin));
}

TEST(Powershell, CodeEtSortiesDuScript) {
  Environnement env;
  // Seeded output: r.texte is this output followed directly by the error text, with CRLF kept as
  // written.
  kvt_test::ecrire_fichier(env.sorties / "powershell.sortie", "Nom,Taille\r\n\"C:\",\"12\"\r\n");
  kvt_test::ecrire_fichier(env.sorties / "powershell.erreur", "Accès refusé\r\n");
  // The code file's text "5" comes back as r.code 5.
  kvt_test::ecrire_fichier(env.sorties / "powershell.code", "5");
  auto r = lancer_powershell("Get-Volume", 60);
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.texte, "Nom,Taille\r\n\"C:\",\"12\"\r\nAccès refusé\r\n");
}

// Each stream may begin with the byte order mark of the console's UTF-8: the text starts after it.
TEST(Powershell, MarqueDOrdreDesOctetsRetiree) {
  Environnement env;
  kvt_test::ecrire_fichier(env.sorties / "powershell.sortie", "\xEF\xBB\xBFManufacturer,Model\r\n\"Dell\",\"7490\"\r\n");
  kvt_test::ecrire_fichier(env.sorties / "powershell.erreur", "\xEF\xBB\xBF" "Accès refusé\r\n");
  auto r = lancer_powershell("Get-CimInstance Win32_ComputerSystem", 60);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.texte, "Manufacturer,Model\r\n\"Dell\",\"7490\"\r\nAccès refusé\r\n");
}

TEST(Powershell, DelaiDepasse) {
  Environnement env;
  auto r = lancer_powershell("Start-Sleep -Seconds 600\r\n", 1);
  // -2 marks the time limit; the text ends with the message, and the script is still cleaned up.
  EXPECT_EQ(r.code, -2);
  EXPECT_TRUE(r.texte.ends_with("délai dépassé")) << r.texte;
  EXPECT_TRUE(dossier_vide(env.temp.chemin));
}

TEST(Powershell, FichierImpossibleAEcrire) {
  Environnement env;
  // While absent lives the script file cannot be written. The result is code -1 with empty text,
  // and the interpreter is never called.
  kvt_test::DossierTemporaireSysteme absent(env.temp / "absent");
  auto r = lancer_powershell("Get-Date", 60);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.texte, "");
  EXPECT_TRUE(env.faux.appels().empty());
}

TEST(Powershell, InterpreteurIntrouvable) {
  Environnement env;
  // No interpreter on PATH, under SystemRoot, nor in the folders looked in before PATH.
  VariableTemporaire path("PATH", env.sorties.chemin.string());
  VariableTemporaire racine("SystemRoot", env.sorties.chemin.string());
  // The search folders are emptied for as long as sans_dossiers lives, so only PATH and SystemRoot
  // remain and both point at a folder without an interpreter.
  auto sans_dossiers = fixer_dossiers_programmes({});
  auto r = lancer_powershell("Get-Date", 60);
  EXPECT_EQ(r.code, -1);
  // Code -1 is also what a failed write gives. Only echec->genre tells that the interpreter was
  // not found.
  ASSERT_TRUE(r.echec.has_value());
  EXPECT_EQ(r.echec->genre, GenreErreur::ProgrammeIntrouvable);
  EXPECT_TRUE(dossier_vide(env.temp.chemin));
}

TEST(Powershell, ScriptsSimultanesSurDesFichiersDistincts) {
  Environnement env;
  std::vector<std::thread> fils;
  std::vector<SortieCommande> resultats(4);
  for (std::size_t i = 0; i < resultats.size(); ++i)
    fils.emplace_back([&, i] { resultats[i] = lancer_powershell("Write-Output " + std::to_string(i), 60); });
  for (auto& f : fils) f.join();
  for (const auto& r : resultats) EXPECT_EQ(r.code, 0);
  std::set<std::string> fichiers;
  // The last field of each logged call is its script path. Four distinct paths show that
  // concurrent calls never share a file.
  for (const auto& a : env.faux.appels()) fichiers.insert(decouper(a).back());
  EXPECT_EQ(fichiers.size(), resultats.size());
  EXPECT_TRUE(dossier_vide(env.temp.chemin));
}

TEST(Powershell, PremierAppelRetenuJusquALaLiberation) {
  Environnement env;
  // Calls to "powershell" wait inside the interpreter until retenu.liberer().
  kvt_test::ProgrammeRetenu retenu("powershell");
  SortieCommande premiere;
  std::thread fil([&] { premiere = lancer_powershell("Write-Output 1", 60); });
  EXPECT_TRUE(retenu.attendre_appel(std::chrono::seconds(kvt_test::delai_genereux)));
  // Held before it answers: nothing logged yet.
  EXPECT_TRUE(env.faux.appels().empty());
  retenu.liberer();
  fil.join();
  EXPECT_EQ(premiere.code, 0);
  EXPECT_EQ(premiere.texte, "sortie powershell\nerreur powershell\n");
  // A later call answers at once.
  const auto seconde = lancer_powershell("Write-Output 2", 60);
  EXPECT_EQ(seconde.texte, "sortie powershell\nerreur powershell\n");
  const auto appels = env.faux.appels();
  ASSERT_EQ(appels.size(), 2u);
  for (const auto& a : appels) EXPECT_TRUE(a.starts_with("powershell|-NoProfile|")) << a;
}

namespace {

// The end of the program under way for as long as the object lives.
struct FinEnCours {
  // Marks the program's end in the constructor and lifts the mark in the destructor.
  FinEnCours() { marquer_fin_programme(true); }
  ~FinEnCours() { marquer_fin_programme(false); }
};

bool retenu_par_la_fin() {
  // True once exactly one thread is counted as held by the program's end, polled by attendre_que.
  return kvt_test::attendre_que([] { return fils_retenus_fin_programme() == 1; });
}

}  // namespace

// While the program is being ended no script is written nor started, and a script that ends gives its
// caller nothing: the caller waits (here until the end is called off, which only a test does).
TEST(Powershell, RetenuPendantLaFinDuProgramme) {
  {
    // The end is marked before the call. No script is written and env.faux is not called until the
    // mark is lifted; then the call runs normally once.
    SCOPED_TRACE("fin avant le script");
    Environnement env;
    std::atomic<bool> revenu{false};
    // Held in an optional so that fin.reset() can lift the end while the thread is still blocked.
    std::optional<FinEnCours> fin(std::in_place);
    SortieCommande r;
    std::thread fil([&] {
      r = lancer_powershell("Write-Output 1", 60);
      revenu = true;
    });
    EXPECT_TRUE(retenu_par_la_fin());
    EXPECT_TRUE(dossier_vide(env.temp.chemin));
    EXPECT_TRUE(env.faux.appels().empty());
    EXPECT_FALSE(revenu.load());
    fin.reset();
    fil.join();
    EXPECT_EQ(r.texte, "sortie powershell\nerreur powershell\n");
    EXPECT_EQ(env.faux.appels().size(), 1u);
  }
  {
    // The end is marked while the interpreter is held. After release the script finishes, but its
    // caller stays blocked until the end is lifted.
    SCOPED_TRACE("fin pendant le script");
    Environnement env;
    kvt_test::ProgrammeRetenu retenu("powershell");
    std::atomic<bool> revenu{false};
    SortieCommande r;
    std::thread fil([&] {
      r = lancer_powershell("Write-Output 1", 60);
      revenu = true;
    });
    const bool appele = retenu.attendre_appel(std::chrono::seconds(kvt_test::delai_genereux));
    EXPECT_TRUE(appele);
    {
      FinEnCours fin;
      retenu.liberer();
      EXPECT_TRUE(retenu_par_la_fin());
      EXPECT_FALSE(revenu.load());
    }
    fil.join();
    EXPECT_EQ(r.texte, "sortie powershell\nerreur powershell\n");
    // Its script removed once it went on (the held stand-in keeps a folder of its own there).
    for (const auto& e : std::filesystem::directory_iterator(env.temp.chemin))
      EXPECT_NE(e.path().extension(), ".ps1") << e.path();
  }
}
