// The capture road's second half driven headless: a capture from the destination step to the end screen,
// its sheet, a destination that cannot be created, the "Programmes ouverts" question and its action, and
// the search's result.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commun/texte.h"
#include "elements/autres_dossiers.h"
#include "elements/controle.h"
#include "elements/manifeste.h"
#include "outils_ecrans.h"
#include "plateforme/arret_programme.h"
#include "plateforme/dossier_prive.h"
#include "ui/actions.h"
#include "ui/ecrans/regles_destination.h"
#include "ui/suivi.h"

namespace fs = std::filesystem;
using kvt_test::ProgrammeOuvert;
using kvt_test::trames_jusqu_a;

namespace {

std::string avis_affiche(const AppMigration& app) {
  const auto* a = std::get_if<Avis>(&app.dialogue);
  return a ? a->message : std::string();
}

bool question(const AppMigration& app, std::string_view titre) {
  const auto* d = std::get_if<Dialogue>(&app.dialogue);
  return d && d->titre == titre;
}

// The destination step of a migration over the environment's profile, its measure done.
void vers_destination(BancEssai& banc) {
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    return banc.app->mesures_elements->avec([](const auto& t) {
      return std::all_of(t.begin(), t.end(), [](const auto& m) { return m.has_value(); });
    });
  }));
  banc.trame();
}

// The destination step of a backup before formatting, into a folder of the profile's disk, while a program
// that the ticked elements need closed runs.
struct SauvegardeProgrammeOuvert {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page{"KVT_CAPTURE_PAGE", "destination"};
  const std::string nom = kvt_test::nom_unique("kvtfaux");
  std::optional<ProgrammeOuvert> ouvert;
  std::unique_ptr<BancEssai> banc;
  SauvegardeProgrammeOuvert() {
    fs::create_directories(env.d / "meme");
    fs::create_directories(env.d / "bin");
    ouvert.emplace(env.d / "bin", nom);
    banc = std::make_unique<BancEssai>();
  }
  AppMigration& app() { return *banc->app; }
  // The start button, up to the question "Programmes ouverts" (with "Continuer sans fermer" when the shadow
  // copy is allowed).
  void demarrer(bool avec_cliches) {
    vers_destination(*banc);
    AppMigration& a = app();
    a.parcours = Parcours::Formatage;
    for (std::size_t i = 0; i < a.elements.size(); ++i)
      if (a.coches_elements[i]) a.elements[i].processus = {nom + ".exe"};
    a.dossier_destination = (env.d / "meme").string();
    a.avec_cliches = avec_cliches;
    banc->trame();
    ASSERT_TRUE(banc->cliquer("Démarrer la sauvegarde", GenreTrace::Bouton));
    ASSERT_TRUE(question(a, "Programmes ouverts")) << avis_affiche(a);
    banc->trames(2);
  }
};


}  // namespace

TEST(EcransDestination, CaptureJusquALaFicheSansCode) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  fs::create_directories(env.d / "dest");
  BancEssai banc;
  vers_destination(banc);
  AppMigration& app = *banc.app;
  EXPECT_EQ(app.ecran, Ecran::Destination);
  EXPECT_TRUE(banc.montre("Étape 3 : destination"));
  app.dossier_destination = (env.d / "dest").string();
  app.client = "  Mme Durand ";
  ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton));
  ASSERT_TRUE(app.affichage_progression.has_value()) << avis_affiche(app);
  EXPECT_EQ(app.affichage_progression->titre, "Capture en cours");
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
  banc.trame();
  ASSERT_TRUE(app.issue_capture && app.issue_capture->index() == 0)
      << (app.issue_capture ? std::get<1>(*app.issue_capture) : "");
  ASSERT_TRUE(app.dossier_capture.has_value());
  const fs::path dossier = *app.dossier_capture;
  EXPECT_EQ(dossier.parent_path(), env.d / "dest");
  EXPECT_TRUE(dossier.filename().string().starts_with("Migration_"));
  EXPECT_TRUE(banc.montre("Capture terminée"));
  EXPECT_TRUE(banc.montre("Destination : " + dossier.string()));
  EXPECT_TRUE(banc.montre(app.code_protection)) << "the code to note";
  auto manifeste = lire_manifeste(dossier);
  ASSERT_TRUE(manifeste) << manifeste.texte_erreur();
  EXPECT_EQ(manifeste->client, "Mme Durand");
  EXPECT_TRUE(manifeste->temoin.has_value());
  const auto controle = lire_controle(dossier);
  ASSERT_TRUE(controle.has_value());
  EXPECT_FALSE(controle->empty());

  // The sheet: the copy in the migration folder holds no code; the printed one, in a private folder, does.
  ASSERT_TRUE(banc.cliquer("Imprimer la fiche", GenreTrace::Bouton));
  const std::string fiche = kvt_test::lire_fichier(dossier / "Fiche-de-sauvegarde.html");
  ASSERT_FALSE(fiche.empty());
  EXPECT_EQ(fiche.find(app.code_protection), std::string::npos);
  EXPECT_NE(fiche.find("bon de travail"), std::string::npos);
  EXPECT_NE(fiche.find("Mme Durand"), std::string::npos);
  // xdg-open is started without being waited for: its line comes a little later.
  std::vector<std::string> appels;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    appels = faux.appels();
    return !appels.empty() && appels.back().starts_with("xdg-open|");
  }, 20));
  const fs::path imprimee = appels.back().substr(9);
  ASSERT_TRUE(app.dossier_fiche_privee.has_value());
  EXPECT_EQ(imprimee.parent_path(), *app.dossier_fiche_privee);
  EXPECT_NE(kvt_test::lire_fichier(imprimee).find(app.code_protection), std::string::npos);
  struct stat s {};
  ASSERT_EQ(::stat(app.dossier_fiche_privee->c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0700u);
  const fs::path prive = *app.dossier_fiche_privee;
  ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Bouton));
  EXPECT_EQ(app.ecran, Ecran::Accueil);
  banc.app.reset();
  EXPECT_FALSE(fs::exists(prive)) << "removed when the program ends";
}

// The printed sheet holds the protection code: the program ended by a signal erases it as it erases the other
// secrets in clear, another run leaves it alone while this one holds it, and one that a killed run left goes
// at the next start.
TEST(EcransDestination, FicheAvecLeCodeJamaisLaisseeDerriere) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  fs::create_directories(env.d / "tmp");
  kvt_test::VariableTemporaire temporaire("TMPDIR", (env.d / "tmp").string());
  fs::create_directories(env.d / "dest");
  const fs::path abandonnee = env.d / "tmp" / "korvanet-fiche-0123456789abcdef";
  ASSERT_TRUE(creer_dossier_prive(abandonnee).ok());
  kvt_test::ecrire_fichier(abandonnee / "Fiche-0a1b.html", "<p>Code de protection : 123456</p>");
  BancEssai banc;
  EXPECT_FALSE(fs::exists(abandonnee)) << "left by a killed run";
  vers_destination(banc);
  AppMigration& app = *banc.app;
  app.dossier_destination = (env.d / "dest").string();
  ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Imprimer la fiche", GenreTrace::Bouton));
  ASSERT_TRUE(app.dossier_fiche_privee.has_value());
  const fs::path prive = *app.dossier_fiche_privee;
  ASSERT_FALSE(fs::is_empty(prive));
  EXPECT_FALSE(verrouiller_dossier_prive(prive).has_value()) << "held while the program runs";
  effacer_secrets_inscrits();  // what the guard does when a signal ends the program
  EXPECT_FALSE(fs::exists(prive));
}

TEST(EcransDestination, DestinationImpossibleACreerPuisRevenir) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  kvt_test::ecrire_fichier(env.d / "fichier", "pas un dossier");
  BancEssai banc;
  vers_destination(banc);
  AppMigration& app = *banc.app;
  app.dossier_destination = (env.d / "fichier").string();
  demarrer_capture(app, elements_selectionnes(app));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
  banc.trame();
  EXPECT_TRUE(banc.montre("La copie n'a pas abouti"));
  EXPECT_TRUE(banc.montre("Impossible de créer " + app.dossier_capture->string() + " : "));
  EXPECT_EQ(banc.trouver("Imprimer la fiche", GenreTrace::Bouton), nullptr);
  const std::string code = app.code_protection;
  ASSERT_TRUE(banc.cliquer("Revenir", GenreTrace::Bouton));
  EXPECT_EQ(app.ecran, Ecran::Destination);
  EXPECT_EQ(app.dossier_destination, (env.d / "fichier").string()) << "nothing else changes";
  EXPECT_EQ(app.code_protection, code);
}

TEST(EcransDestination, LesFermerFermeExactementLesProgrammesNommes) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  fs::create_directories(env.d / "dest");
  fs::create_directories(env.d / "bin");
  const std::string faux_nom = kvt_test::nom_unique("kvtfaux"), autre_nom = kvt_test::nom_unique("kvtautre");
  ProgrammeOuvert ouvert(env.d / "bin", faux_nom);
  ProgrammeOuvert autre(env.d / "bin", autre_nom);
  BancEssai banc;
  vers_destination(banc);
  AppMigration& app = *banc.app;
  // One ticked element needs the first one (running) and "kvtabsent.exe" (not running) closed.
  for (std::size_t i = 0; i < app.elements.size(); ++i)
    if (app.coches_elements[i]) app.elements[i].processus = {faux_nom + ".exe", "kvtabsent.exe"};
  app.dossier_destination = (env.d / "dest").string();
  app.avec_cliches = false;
  ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<Dialogue>(app.dialogue)) << avis_affiche(app);
  EXPECT_EQ(std::get<Dialogue>(app.dialogue).message,
            "Ces programmes doivent être fermés : " + faux_nom +
                ".exe.\n\nLes fermer maintenant ? (les travaux non enregistrés seront perdus)");
  banc.trames(2);
  const std::size_t avant = faux.appels().size();
  ASSERT_TRUE(banc.cliquer("Les fermer et continuer", GenreTrace::Bouton));
  // Closed on a worker; the capture starts once they are.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.affichage_progression.has_value(); })) << avis_affiche(app);
  std::vector<std::string> taskkill;
  const auto appels = faux.appels();
  for (std::size_t i = avant; i < appels.size(); ++i)
    if (appels[i].starts_with("taskkill")) taskkill.push_back(appels[i]);
  // On Linux the named program itself is asked to end, no Windows tool is run; others keep running.
  EXPECT_EQ(taskkill, std::vector<std::string>{});
  EXPECT_EQ(ouvert.signal_de_fin(), SIGTERM);
  EXPECT_EQ(::kill(autre.pid, 0), 0) << "a program the question did not name keeps running";
  EXPECT_TRUE(app.affichage_progression.has_value()) << "then the capture starts";
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
}

// After "Continuer sans fermer" the checks after the programs' question go on: a backup onto the system's
// disk still asks "Même disque", and only its answer starts the capture.
TEST(EcransDestination, ApresProgrammesOuvertsLeMemeDisqueEstDemande) {
  SauvegardeProgrammeOuvert s;
  ASSERT_NO_FATAL_FAILURE(s.demarrer(true));
  BancEssai& banc = *s.banc;
  AppMigration& app = s.app();
  ASSERT_TRUE(banc.cliquer("Continuer sans fermer", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return question(app, "Même disque") || app.affichage_progression; }));
  EXPECT_TRUE(question(app, "Même disque"));
  EXPECT_FALSE(app.affichage_progression.has_value()) << "no capture before the same-disk question";
  EXPECT_EQ(::kill(s.ouvert->pid, 0), 0) << "nothing closed";
  // "Annuler" starts nothing; answering the whole way starts the capture.
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  EXPECT_FALSE(app.affichage_progression.has_value());
  ASSERT_TRUE(banc.cliquer("Démarrer la sauvegarde", GenreTrace::Bouton));
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Continuer sans fermer", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return question(app, "Même disque"); }));
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Continuer quand même", GenreTrace::Bouton));
  ASSERT_TRUE(app.affichage_progression.has_value()) << avis_affiche(app);
  EXPECT_EQ(app.affichage_progression->titre, "Sauvegarde en cours");
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
}

// "Les fermer et continuer": the programs are closed on a worker while the window goes on drawing a box
// that says so; then the next check ("Même disque") asks its own question, and its answer starts the capture.
TEST(EcransDestination, FermetureDesProgrammesSansFigerLaFenetre) {
  SauvegardeProgrammeOuvert s;
  auto retenue = std::make_shared<kvt_test::FermetureRetenue>();
  kvt_test::LibererALaFin liberation{retenue};
  s.app().fermer_les_programmes = kvt_test::fermeture_retenue(retenue);
  ASSERT_NO_FATAL_FAILURE(s.demarrer(false));
  BancEssai& banc = *s.banc;
  AppMigration& app = s.app();
  ASSERT_TRUE(banc.cliquer("Les fermer et continuer", GenreTrace::Bouton));
  EXPECT_FALSE(retenue->sortie.load()) << "the window did not wait for the closing";
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return retenue->entree.load(); }));
  banc.trame();
  EXPECT_TRUE(banc.montre("Fermeture des programmes…"));
  EXPECT_TRUE(banc.montre("Programmes en cours de fermeture : " + s.nom + ".exe."));
  EXPECT_EQ(banc.derniere.redessiner_dans, std::optional<double>(0.1)) << "the window looks for the end";
  EXPECT_FALSE(app.affichage_progression.has_value());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(app.dialogue));
  {
    std::lock_guard<std::mutex> garde(retenue->verrou);
    EXPECT_EQ(retenue->noms, std::vector<std::string>{s.nom + ".exe"});
  }
  retenue->libere = true;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return question(app, "Même disque") || app.affichage_progression; }));
  EXPECT_TRUE(question(app, "Même disque"));
  EXPECT_FALSE(app.affichage_progression.has_value());
  banc.trames(2);
  EXPECT_FALSE(banc.montre("Fermeture des programmes…"));
  ASSERT_TRUE(banc.cliquer("Continuer quand même", GenreTrace::Bouton));
  ASSERT_TRUE(app.affichage_progression.has_value()) << avis_affiche(app);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
}

TEST(EcransDestination, ResultatDeLaRecherche) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  struct Cas {
    Ecran ecran;
    std::string adresse;
    std::vector<PcDecouvert> trouves;
    bool avis;
    std::string adresse_apres;
  };
  const Cas cas[] = {
      {Ecran::Destination, "", {}, true, ""},
      {Ecran::Accueil, "", {}, false, ""},
      {Ecran::Destination, "192.0.2.9", {}, false, "192.0.2.9"},
      {Ecran::Destination, "", {{"192.0.2.4", "PC-A"}, {"192.0.2.5", "PC-B"}}, false, "192.0.2.4"},
      {Ecran::Destination, "192.0.2.9", {{"192.0.2.4", "PC-A"}}, false, "192.0.2.9"},
  };
  for (const auto& c : cas) {
    app.ecran = c.ecran;
    app.adresse_ip = c.adresse;
    app.dialogue = std::monostate{};
    app.recherche_en_cours = true;
    app.resultat_recherche->ecrire(c.trouves);
    sonder_recherche(app);
    EXPECT_FALSE(app.recherche_en_cours);
    EXPECT_EQ(std::holds_alternative<Avis>(app.dialogue), c.avis);
    EXPECT_EQ(app.adresse_ip, c.adresse_apres);
    EXPECT_EQ(app.pc_trouves.size(), c.trouves.size());
    EXPECT_FALSE(app.resultat_recherche->lire().has_value()) << "taken";
  }
}

// A beacon's name is outside text: each PC found shows on one line of bounded length ending with its
// address, in the closed field and in the open list alike, whatever breaks or length its name holds.
TEST(EcransDestination, PcTrouvesSurUneLigne) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  BancEssai banc;
  vers_destination(banc);
  AppMigration& app = *banc.app;
  app.vers_reseau = true;
  app.pc_trouves = {{"192.0.2.66", "BUREAU — 192.0.2.4\n\n\n"},
                    {"192.0.2.5", "PC\r\nB\t" + std::string(3000, 'x')},
                    {"192.0.2.6", "PC-C"}};
  app.adresse_ip = "192.0.2.66";
  banc.trame();
  auto sur_une_ligne = [](const std::string& t, const std::string& adresse) {
    return t.find_first_of("\r\n\t") == std::string::npos && t.ends_with(" — " + adresse) && t.size() < 200;
  };
  const TraceWidget* champ = nullptr;
  for (const auto& e : banc.journal.elements)
    if (e.genre == GenreTrace::Champ && e.libelle.starts_with("BUREAU")) champ = &e;
  ASSERT_NE(champ, nullptr);
  EXPECT_TRUE(sur_une_ligne(champ->libelle, "192.0.2.66")) << champ->libelle;

  ASSERT_TRUE(banc.cliquer(champ->libelle, GenreTrace::Champ));
  banc.trame();
  std::vector<std::string> lignes;
  for (const auto& e : banc.journal.elements)
    if (e.genre == GenreTrace::Bouton && e.libelle.find(" — 192.0.2.") != std::string::npos) lignes.push_back(e.libelle);
  ASSERT_EQ(lignes.size(), 3u) << ::testing::PrintToString(lignes);
  EXPECT_TRUE(sur_une_ligne(lignes[0], "192.0.2.66")) << lignes[0];
  EXPECT_TRUE(sur_une_ligne(lignes[1], "192.0.2.5")) << lignes[1];
  EXPECT_EQ(lignes[2], "PC-C — 192.0.2.6");
}

// A backup before formatting: a destination on the profile's volume asks "Même disque"; one on another
// volume (a small disk mounted here) starts at once.
TEST(EcransDestination, MemeDisqueSelonLesVolumes) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  fs::create_directories(env.d / "meme");
  fs::create_directories(env.d / "disque");
  kvt_test::PetitDisque disque(env.d / "disque", 64 * 1024 * 1024);
  ASSERT_TRUE(disque.pret);
  BancEssai banc;
  vers_destination(banc);
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Formatage;
  app.dossier_destination = (env.d / "meme").string();
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Démarrer la sauvegarde", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<Dialogue>(app.dialogue)) << avis_affiche(app);
  EXPECT_EQ(std::get<Dialogue>(app.dialogue).titre, "Même disque");
  EXPECT_FALSE(app.affichage_progression.has_value());
  app.dialogue = std::monostate{};
  banc.trames(2);
  app.dossier_destination = (env.d / "disque").string();
  ASSERT_TRUE(banc.cliquer("Démarrer la sauvegarde", GenreTrace::Bouton));
  EXPECT_FALSE(std::holds_alternative<Dialogue>(app.dialogue));
  ASSERT_TRUE(app.affichage_progression.has_value()) << avis_affiche(app);
  EXPECT_EQ(app.affichage_progression->titre, "Sauvegarde en cours");
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
}

// A destination written another way than the ticked folder it lies in (through "..", through a link, or
// relative to the program's current folder) is refused like the folder itself: the capture would otherwise
// write its migration folder into the customer's Documents while copying them.
TEST(EcransDestination, DestinationDansUnDossierCopieParUnAutreChemin) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  fs::create_directories(env.d / "dest");
  fs::create_directories(env.d / "profil/Documents/sauve");
  fs::create_directory_symlink(env.d / "profil/Documents", env.d / "lien");
  BancEssai banc;
  vers_destination(banc);
  AppMigration& app = *banc.app;
  const std::string place = "La destination ne peut pas être dans un dossier qu'on copie.";
  struct DossierCourant {
    fs::path avant = fs::current_path();
    explicit DossierCourant(const fs::path& d) { fs::current_path(d); }
    ~DossierCourant() { fs::current_path(avant); }
  };
  const std::vector<std::pair<std::string, fs::path>> formes{
      {(env.d / "dest/../profil/Documents/sauve").string(), {}},
      {(env.d / "lien").string(), {}},
      {(env.d / "lien/sauve").string(), {}},
      {"sauve", env.d / "profil/Documents"},
  };
  for (const auto& [destination, courant] : formes) {
    std::optional<DossierCourant> ici;
    if (!courant.empty()) ici.emplace(courant);
    app.dialogue = std::monostate{};
    app.dossier_destination = destination;
    banc.trame();
    ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton));
    EXPECT_EQ(avis_affiche(app), place) << destination;
    if (app.affichage_progression) {
      ADD_FAILURE() << destination << " : la capture a démarré";
      ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
      break;
    }
  }
  EXPECT_TRUE(fs::is_empty(env.d / "profil/Documents/sauve")) << "rien d'écrit parmi les documents du client";
}

// The printed sheet holds the protection code; its private copy lies in the temporary folder, which on
// Windows is inside the profile. A later capture of a folder that holds it never takes it: the code would
// travel in clear beside the secrets it opens.
TEST(EcransDestination, LaFicheImprimeeNeSuitPasUneAutreCapture) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  fs::create_directories(env.d / "profil/AppData/Local/Temp");
  kvt_test::VariableTemporaire temporaire("TMPDIR", (env.d / "profil/AppData/Local/Temp").string());
  fs::create_directories(env.d / "dest1");
  fs::create_directories(env.d / "dest2");
  BancEssai banc;
  vers_destination(banc);
  AppMigration& app = *banc.app;
  app.dossier_destination = (env.d / "dest1").string();
  ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Imprimer la fiche", GenreTrace::Bouton));
  ASSERT_TRUE(app.dossier_fiche_privee.has_value());
  // The second capture, with the whole profile added by hand.
  app.ecran = Ecran::ChoixElements;
  app.elements.push_back(element_autre_dossier(env.d / "profil", "Ajouté à la main.", true));
  app.coches_elements.push_back(true);
  lancer_mesure_elements(app);
  app.ecran = Ecran::Destination;
  vers_destination(banc);
  app.dossier_destination = (env.d / "dest2").string();
  ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton)) << avis_affiche(app);
  ASSERT_TRUE(app.affichage_progression.has_value()) << avis_affiche(app);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
  ASSERT_TRUE(app.issue_capture && app.issue_capture->index() == 0);
  for (const auto& f : fs::recursive_directory_iterator(env.d / "dest2")) {
    if (f.is_regular_file()) {
      EXPECT_EQ(kvt_test::lire_fichier(f.path()).find(app.code_protection), std::string::npos)
          << f.path() << " contient le code de protection";
    }
  }
}
