#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commun/commandes.h"
#include "plateforme/environnement.h"
#include "support/support.h"

namespace {

using kvt_test::DossierTemporaire;
using kvt_test::FauxProgrammes;
using kvt_test::VariableTemporaire;

const std::string prelude =
    "\xEF\xBB\xBF"
    "$ErrorActionPreference='SilentlyContinue'\r\n"
    "$ProgressPreference='SilentlyContinue'\r\n"
    "try{[Console]::OutputEncoding=[Text.Encoding]::UTF8}catch{}\r\n";

// Fakes first on PATH, their canned answers in `sorties`, the temporary folder in `temp`, SystemRoot unset.
struct Environnement {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  DossierTemporaire temp;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  VariableTemporaire var_temp{"TMPDIR", temp.chemin.string()};
  VariableTemporaire racine{"SystemRoot", std::nullopt};
};

std::vector<std::string> decouper(const std::string& ligne) {
  std::vector<std::string> champs;
  std::size_t debut = 0;
  for (;;) {
    auto fin = ligne.find('|', debut);
    champs.push_back(ligne.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) return champs;
    debut = fin + 1;
  }
}

bool dossier_vide(const std::filesystem::path& d) { return std::filesystem::is_empty(d); }

}  // namespace

TEST(Powershell, FichierArgumentsEtTexte) {
  Environnement env;
  const std::string script = "Write-Output 'é'\r\nWrite-Error 'x'\n";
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
  std::regex nom("kvt_mig_" + std::to_string(identifiant_processus()) + "_[0-9a-f]{8}\\.ps1");
  EXPECT_TRUE(std::regex_match(fichier.filename().string(), nom)) << fichier;

  EXPECT_EQ(kvt_test::lire_fichier(env.sorties / "powershell_script.ps1"), prelude + script);
  EXPECT_FALSE(std::filesystem::exists(fichier));
  EXPECT_TRUE(dossier_vide(env.temp.chemin));
}

TEST(Powershell, CodeEtSortiesDuScript) {
  Environnement env;
  kvt_test::ecrire_fichier(env.sorties / "powershell.sortie", "Nom,Taille\r\n\"C:\",\"12\"\r\n");
  kvt_test::ecrire_fichier(env.sorties / "powershell.erreur", "Accès refusé\r\n");
  kvt_test::ecrire_fichier(env.sorties / "powershell.code", "5");
  auto r = lancer_powershell("Get-Volume", 60);
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.texte, "Nom,Taille\r\n\"C:\",\"12\"\r\nAccès refusé\r\n");
}

TEST(Powershell, InterpreteurSelonSystemRoot) {
  DossierTemporaire racines;
  // A SystemRoot holding the interpreter at its usual place.
  auto avec = racines / "avec";
  auto interpreteur = avec / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe";
  kvt_test::ecrire_fichier(interpreteur, "#!/bin/sh\necho \"vrai $1 $6\"\n");
  std::filesystem::permissions(interpreteur, std::filesystem::perms::owner_all);
  // The interpreter's name taken by a folder: not a regular file.
  auto dossier = racines / "dossier";
  std::filesystem::create_directories(dossier / "System32" / "WindowsPowerShell" / "v1.0" / "powershell.exe");

  struct Cas {
    std::optional<std::string> racine;
    bool vrai;  // the interpreter under SystemRoot runs, else "powershell" from PATH
  };
  const std::vector<Cas> cas{
      {std::nullopt, false},
      {"", false},
      {(racines / "vide").string(), false},
      {dossier.string(), false},
      {avec.string(), true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.racine.value_or("(absente)"));
    Environnement env;
    VariableTemporaire racine("SystemRoot", c.racine);
    auto r = lancer_powershell("exit 0", 60);
    EXPECT_EQ(r.code, 0);
    auto appels = env.faux.appels();
    if (c.vrai) {
      EXPECT_TRUE(r.texte.starts_with("vrai -NoProfile " + env.temp.chemin.string() + "/kvt_mig_")) << r.texte;
      EXPECT_TRUE(appels.empty());
    } else {
      EXPECT_EQ(r.texte, "sortie powershell\nerreur powershell\n");
      ASSERT_EQ(appels.size(), 1u);
      EXPECT_TRUE(appels[0].starts_with("powershell|-NoProfile|")) << appels[0];
    }
    EXPECT_TRUE(dossier_vide(env.temp.chemin));
  }
}

TEST(Powershell, DelaiDepasse) {
  Environnement env;
  auto r = lancer_powershell("Start-Sleep -Seconds 600\r\n", 1);
  EXPECT_EQ(r.code, -2);
  EXPECT_TRUE(r.texte.ends_with("délai dépassé")) << r.texte;
  EXPECT_TRUE(dossier_vide(env.temp.chemin));
}

TEST(Powershell, FichierImpossibleAEcrire) {
  Environnement env;
  VariableTemporaire absent("TMPDIR", (env.temp / "absent").string());
  auto r = lancer_powershell("Get-Date", 60);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.texte, "");
  EXPECT_TRUE(env.faux.appels().empty());
}

TEST(Powershell, InterpreteurIntrouvable) {
  Environnement env;
  VariableTemporaire path("PATH", env.sorties.chemin.string());
  auto r = lancer_powershell("Get-Date", 60);
  EXPECT_EQ(r.code, -1);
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
  for (const auto& a : env.faux.appels()) fichiers.insert(decouper(a).back());
  EXPECT_EQ(fichiers.size(), resultats.size());
  EXPECT_TRUE(dossier_vide(env.temp.chemin));
}
