// The interpreter under SystemRoot, a /bin/sh script written by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commun/commandes.h"
#include "powershell_essai.h"
#include "support/support.h"

using namespace powershell_essai;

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

