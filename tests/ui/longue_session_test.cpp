// Many jobs in one run of the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ui/actions.h"
#include "ui/ecrans/flux.h"

#include "outils_restauration.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

// Two customers' old disks whose profile folders bear the same name, captured the same day on this PC into
// the same disk: the second customer's migration holds nothing of the first's.
TEST(LongueSession, DeuxClientsMemeNomDeProfil) {
  kvt_test::EnvironnementRestauration env;
  kvt_test::EnvironnementCapture capture(env.d.chemin, env.d / "technicien");
  fs::create_directories(env.d / "technicien");
  const fs::path disque_a = env.d / "disqueA" / "Users" / "Utilisateur";
  const fs::path disque_b = env.d / "disqueB" / "Users" / "Utilisateur";
  kvt_test::ecrire_fichier(disque_a / "Documents/releve-client-a.txt", "compte de A");
  kvt_test::ecrire_fichier(disque_b / "Documents/lettre-client-b.txt", "lettre de B");
  const fs::path destination = env.d / "disque-externe";
  fs::create_directories(destination);

  BancEssai banc;
  AppMigration& app = *banc.app;
  banc.trame();
  std::vector<fs::path> migrations;
  for (const fs::path& profil : {disque_a, disque_b}) {
    choisir_parcours(app, Parcours::Migration);
    app.ecran = Ecran::ChoixElements;
    charger_elements_profil(app, profil, false, false);
    app.dossier_destination = destination.string();
    demarrer_capture(app, elements_selectionnes(app));
    ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
    ASSERT_EQ(app.issue_capture->index(), 0u);
    migrations.push_back(*app.dossier_capture);
    ASSERT_TRUE(revenir_accueil(app));
  }
  for (const auto& e : fs::recursive_directory_iterator(migrations[1]))
    EXPECT_EQ(e.path().filename().string().find("client-a"), std::string::npos) << e.path();
  // The second customer's restore puts nothing of the first customer's into the new home.
  choisir_parcours(app, Parcours::Restauration);
  ouvrir_migration(app, migrations[1], std::nullopt);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::ChoixRestauration && app.plan_reinstallation; }));
  demarrer_restauration(app);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::RapportRestauration; }));
  EXPECT_TRUE(fs::exists(env.d / "maison" / "Documents" / "lettre-client-b.txt"));
  EXPECT_FALSE(fs::exists(env.d / "maison" / "Documents" / "releve-client-a.txt"));
}
