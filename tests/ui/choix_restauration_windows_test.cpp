// The restore choice as a Windows PC draws it (the state's platform flag turned off): the target profiles,
// the three states of the installed-software check with the fake winget, and the question "Programmes
// ouverts" whose action ends the programs it named.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "ui/actions.h"
#include "ui/ecrans/choix_restauration.h"
#include "outils_restauration.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

namespace {

struct DepartWindows {
  kvt_test::EnvironnementRestauration env;
  kvt_test::MigrationEssai m;
  kvt_test::VariableTemporaire profil{"USERPROFILE", (env.d / "Users" / "Marie").string()};
  kvt_test::VariableTemporaire local{"LOCALAPPDATA", std::nullopt};
  explicit DepartWindows(bool avec_winget = true) {
    fs::create_directories(env.d / "Users" / "Marie");
    fs::create_directories(env.d / "Users" / "Paul");
    m.fichier("fichiers/Documents/lettre.txt", "Bonjour");
    m.element("docs.documents", "Documents", {"fichiers/Documents"}).cat = "Fichiers";
    m.element("courriel.outlook", "Outlook — fichiers de données", {"courriel/outlook"}).cat = "Courriel";
    m.manifeste.elements.back().note = "Fichiers PST et OST.";
    InventaireLogiciels inventaire;
    if (avec_winget)
      inventaire.winget = {{"Zoom", "Zoom.Zoom", "6.0", "winget"},
                           {"VLC", "VideoLAN.VLC", "3.0.20", "winget"},
                           {"", "Mozilla.Firefox", "128", "winget"}};
    auto texte = texte_logiciels(inventaire);
    m.fichier("reglages/logiciels.json", texte.valeur());
    m.ecrire();
    // winget answers after a second, and lists VLC (its id in another case) on this PC.
    const fs::path s = env.d / "sorties";
    kvt_test::ecrire_fichier(s / "winget_version.txt", "v1.9.25200\n");
    kvt_test::ecrire_fichier(s / "winget_version.attente", "1");
    kvt_test::ecrire_fichier(s / "winget_list.txt",
                             "Nom             Id                    Version Source\n"
                             "----------------------------------------------------\n"
                             "VLC media       videolan.vlc          3.0.20  winget\n");
  }
};

// A state opened as on a Windows PC (the folder is read on a worker behind the progress screen).
void ouvrir_comme_windows(BancEssai& banc, const fs::path& dossier) {
  banc.app->sous_linux = false;
  banc.app->parcours = Parcours::Restauration;
  ouvrir_migration(*banc.app, dossier, std::nullopt);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->ecran != Ecran::Progression; }));
}

}  // namespace

TEST(ChoixRestaurationWindows, VerificationDesLogicielsEtProfils) {
  DepartWindows d;
  BancEssai banc;
  ouvrir_comme_windows(banc, d.m.dossier.chemin);
  AppMigration& app = *banc.app;
  banc.trame();
  ASSERT_EQ(app.ecran, Ecran::ChoixRestauration);
  EXPECT_TRUE(banc.montre("LOGICIELS À RÉINSTALLER (WINGET) — AVANT LES DONNÉES"));
  EXPECT_TRUE(banc.montre("Vérification des logiciels déjà installés sur ce PC…"));
  EXPECT_FALSE(banc.trouver("Restaurer", GenreTrace::Bouton)->actif) << "disabled while the check runs";
  EXPECT_FALSE(banc.montre("LOGICIELS POUR")) << "no Linux plan on Windows";

  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.paquets_a_installer.has_value(); }));
  banc.trame();
  ASSERT_TRUE(app.paquets_a_installer->has_value());
  // VLC is on this PC already; the package without a name is shown by its id.
  EXPECT_EQ((*app.paquets_a_installer)->size(), 2u);
  EXPECT_NE(banc.trouver("Zoom", GenreTrace::Case), nullptr);
  EXPECT_TRUE(banc.montre("Zoom.Zoom"));
  EXPECT_NE(banc.trouver("Mozilla.Firefox", GenreTrace::Case), nullptr);
  EXPECT_EQ(banc.trouver("VLC", GenreTrace::Case), nullptr);
  EXPECT_TRUE(banc.trouver("Restaurer", GenreTrace::Bouton)->actif);
  EXPECT_TRUE(banc.montre("Fichiers PST et OST.")) << "the manifest's note on Windows";
  ASSERT_TRUE(banc.cliquer("Zoom", GenreTrace::Case));
  EXPECT_EQ(paquets_coches(app), (std::vector<Paquet>{{"", "Mozilla.Firefox", "128", "winget"}}));

  // Target profiles: the current one first, marked, then the other one.
  const std::string marie = (d.env.d / "Users" / "Marie").string() + " — session actuelle";
  const std::string paul = (d.env.d / "Users" / "Paul").string();
  EXPECT_TRUE(banc.montre("Restaurer dans le profil"));
  ASSERT_NE(banc.trouver(marie, GenreTrace::Champ), nullptr);
  ASSERT_TRUE(banc.cliquer(marie, GenreTrace::Champ));
  banc.trame();
  ASSERT_TRUE(banc.cliquer(paul, GenreTrace::Bouton));
  EXPECT_EQ(app.index_profil_cible, 1u);
  banc.trame();
  EXPECT_NE(banc.trouver(paul, GenreTrace::Champ), nullptr);
  EXPECT_FALSE(banc.montre("Code de protection")) << "no witness, no code column";

  // A check that failed: its text, the retry button; "Restaurer" stays possible.
  app.paquets_a_installer = ListePaquets{};
  app.erreur_verification->ecrire("winget n'a pas pu être installé.");
  banc.trame();
  EXPECT_TRUE(banc.montre("winget n'a pas pu être installé."));
  EXPECT_TRUE(banc.montre("— ou restaurer sans réinstaller les logiciels (liste au rapport)."));
  EXPECT_TRUE(banc.trouver("Restaurer", GenreTrace::Bouton)->actif);
  app.erreur_verification->ecrire(std::nullopt);
  banc.trame();
  EXPECT_TRUE(banc.montre("winget est absent sur ce PC."));
  ASSERT_TRUE(banc.cliquer("Réessayer l'installation de winget", GenreTrace::Bouton));
  EXPECT_FALSE(app.paquets_a_installer.has_value()) << "the check runs again";
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.paquets_a_installer.has_value(); }));

  // Every package already on this PC.
  kvt_test::ecrire_fichier(d.env.d / "sorties" / "winget_list.txt",
                           "Nom   Id               Version Source\n-------------------------------------\n"
                           "Zoom  Zoom.Zoom        6.0     winget\nFF    Mozilla.Firefox  128     winget\n"
                           "VLC   VideoLAN.VLC     3.0.20  winget\n");
  lancer_verification_logiciels(app);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.paquets_a_installer.has_value(); }));
  banc.trame();
  EXPECT_TRUE(banc.montre("   Tous les logiciels winget de l'ancien PC sont déjà installés."));
}

TEST(ChoixRestaurationWindows, SansPaquetWingetRestaurerToutDeSuite) {
  DepartWindows d(false);
  BancEssai banc;
  ouvrir_comme_windows(banc, d.m.dossier.chemin);
  banc.trame();
  EXPECT_FALSE(banc.montre("LOGICIELS À RÉINSTALLER (WINGET)"));
  EXPECT_TRUE(banc.trouver("Restaurer", GenreTrace::Bouton)->actif);
  for (const auto& appel : d.env.faux.appels()) EXPECT_EQ(appel.rfind("winget", 0), std::string::npos) << appel;
}

TEST(ChoixRestaurationWindows, LesFermerEtRestaurerFermeCeQuiEstNomme) {
  DepartWindows d(false);
  // Outlook runs, under a name in capitals.
  kvt_test::ProgrammeOuvert outlook(d.env.d.chemin, "OUTLOOK.EXE");
  ASSERT_GT(outlook.pid, 0);
  BancEssai banc;
  ouvrir_comme_windows(banc, d.m.dossier.chemin);
  AppMigration& app = *banc.app;
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Restaurer", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<Dialogue>(app.dialogue));
  const Dialogue q = std::get<Dialogue>(app.dialogue);
  EXPECT_EQ(q.titre, "Programmes ouverts");
  EXPECT_EQ(q.message, "Ces programmes doivent être fermés : outlook.exe.\n\nLes fermer maintenant ?");
  EXPECT_EQ(q.bouton, "Les fermer et restaurer");
  EXPECT_FALSE(q.bouton_secondaire.has_value());
  banc.trames(2);
  EXPECT_TRUE(banc.montre("Ces programmes doivent être fermés : outlook.exe."));
  // "Annuler" leaves everything as it was.
  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  EXPECT_EQ(app.ecran, Ecran::ChoixRestauration);
  ASSERT_TRUE(banc.cliquer("Restaurer", GenreTrace::Bouton));
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Les fermer et restaurer", GenreTrace::Bouton));
  // Closed on a worker; the restore starts once they are.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.affichage_progression.has_value(); }));
  std::vector<std::string> taskkill;
  for (const auto& a : d.env.faux.appels())
    if (a.rfind("taskkill|", 0) == 0) taskkill.push_back(a);
  EXPECT_EQ(taskkill, std::vector<std::string>{"taskkill|/IM|outlook.exe|/F|/T"});
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::RapportRestauration; }));
}

// "Les fermer et restaurer": the programs are closed on a worker while the window shows a box that says so
// (the restore choice stays under it); once they are closed, the restore starts.
TEST(ChoixRestaurationWindows, FermetureSansFigerLaFenetrePuisRestauration) {
  DepartWindows d(false);
  kvt_test::ProgrammeOuvert outlook(d.env.d.chemin, "outlook.exe");
  ASSERT_GT(outlook.pid, 0);
  auto retenue = std::make_shared<kvt_test::FermetureRetenue>();
  kvt_test::LibererALaFin liberation{retenue};
  BancEssai banc;
  ouvrir_comme_windows(banc, d.m.dossier.chemin);
  AppMigration& app = *banc.app;
  app.fermer_les_programmes = kvt_test::fermeture_retenue(retenue);
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Restaurer", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<Dialogue>(app.dialogue));
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Les fermer et restaurer", GenreTrace::Bouton));
  EXPECT_FALSE(retenue->sortie.load()) << "the window did not wait for the closing";
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return retenue->entree.load(); }));
  banc.trame();
  EXPECT_TRUE(banc.montre("Fermeture des programmes…"));
  EXPECT_TRUE(banc.montre("Programmes en cours de fermeture : outlook.exe."));
  EXPECT_EQ(app.ecran, Ecran::ChoixRestauration);
  EXPECT_FALSE(app.affichage_progression.has_value());
  retenue->libere = true;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.affichage_progression.has_value(); }));
  EXPECT_EQ(app.affichage_progression->titre, "Restauration en cours");
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::RapportRestauration; }));
}
