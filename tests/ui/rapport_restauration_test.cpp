// The restore result drawn headless through the test seam: the failure view, the success view with its
// cards, the migration report written into the target's Documents and opened, the Vendrix profile, and
// the site-password import and erase after a restore of a capture holding a sealed export.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "capture/capture.h"
#include "capture/destination_dossier.h"
#include "commun/texte.h"
#include "elements/catalogue.h"
#include "plateforme/dossier_prive.h"
#include "plateforme/heure_locale.h"
#include "restauration/mots_de_passe.h"
#include "socle/utf8.h"
#include "ui/ecrans/rapport_restauration.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/palette.h"
#include "outils_restauration.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

namespace {

// The state of a finished restore, as the job would leave it.
// A temporary folder of the test's own, so that no other run's start takes its files for leftovers.
struct TemporairePropre {
  kvt_test::VariableTemporaire variable;
  explicit TemporairePropre(const fs::path& dossier) : variable("TMPDIR", dossier.string()) {
    fs::create_directories(dossier);
  }
};

struct RestaurationFinie {
  kvt_test::EnvironnementRestauration env;
  kvt_test::MigrationEssai m;
  TemporairePropre temporaire{env.d / "tmp"};
  fs::path prive;
  std::unique_ptr<BancEssai> banc;

  RestaurationFinie() {
    fs::create_directories(env.d / "tmp");
    kvt_test::remplir_migration(m);
    m.ecrire();
    banc = std::make_unique<BancEssai>();
    AppMigration& app = *banc->app;
    app.parcours = Parcours::Restauration;
    app.dossier_migration = m.dossier.chemin;
    app.manifeste = m.manifeste;
    app.logiciels = kvt_test::inventaire_essai();
    app.client = "Hélène Dupont";
    app.identite_rapport =
        IdentiteRapport{"Hélène Dupont", "Tech", "42", (env.d / "cible").string(), "2026-12-01 10:00", env.d / "cible"};
    prive = env.d / "tmp" / "Korvanet-mots-de-passe-abc123";
    EXPECT_TRUE(creer_dossier_prive(prive).ok());
    kvt_test::ecrire_fichier(prive / "Mots de passe Google Chrome.csv", "name,url,username,password\nx,y,z,w\n");
    BilanRestauration bilan;
    bilan.faits = {{"Documents", "2 fichier(s) copié(s) dans ~/Documents"}, {"Firefox", "profil repris"}};
    bilan.a_faire = {"Imprimante Bureau : installer son pilote."};
    bilan.comptes = {{"Outlook", "Travail", "a@b.fr", "IMAP", "imap.b.fr"}, {"Outlook", "Bureau", "", "POP", ""}};
    bilan.abimes = {"fichiers/a.txt", "fichiers/b.txt"};
    bilan.journal = {"Copie impossible : c.txt"};
    bilan.mots_de_passe = {{"chrome", prive / "Mots de passe Google Chrome.csv"}};
    std::vector<ResultatLogiciel> resultats(3);
    resultats[0] = {"VLC", "vlc", "", "apt", statut_installe, ""};
    resultats[1] = {"", "com.spotify.Client", "", "flathub", statut_echec, "dépôt injoignable"};
    resultats[2] = {"GIMP", "gimp", "", "apt", statut_deja_installe, "déjà installé"};
    app.bilan_restauration = IssueRestauration(std::in_place_index<0>, std::move(bilan), std::move(resultats));
    app.ecran = Ecran::RapportRestauration;
    banc->trames(2);
  }
  AppMigration& app() { return *banc->app; }
};

std::vector<std::string> appels_de(const kvt_test::FauxProgrammes& faux, std::string_view programme) {
  std::vector<std::string> r;
  for (const auto& a : faux.appels())
    if (a.rfind(std::string(programme) + "|", 0) == 0) r.push_back(a);
  return r;
}

// The calls of a program started without waiting for it, once `nombre` of them are logged (or after a
// generous deadline).
std::vector<std::string> appels_attendus(const kvt_test::FauxProgrammes& faux, std::string_view programme,
                                         std::size_t nombre) {
  (void)kvt_test::attendre_que([&] { return appels_de(faux, programme).size() >= nombre; });
  return appels_de(faux, programme);
}

}  // namespace

TEST(RapportRestauration, VueDuSucces) {
  RestaurationFinie r;
  BancEssai& banc = *r.banc;
  EXPECT_TRUE(banc.montre("Migration terminée"));
  EXPECT_EQ(banc.trouver("Migration terminée")->couleur, rgba32(palette_claire()[Succes]));
  EXPECT_TRUE(banc.montre("•  Logiciels : 2 sur 3 installé(s) ou déjà présent(s)"));
  const TraceWidget* echec = banc.trouver("      ✘ com.spotify.Client — dépôt injoignable");
  ASSERT_NE(echec, nullptr);
  EXPECT_EQ(echec->couleur, rgba32(palette_claire()[Avertissement]));
  EXPECT_TRUE(banc.montre("•  Documents : 2 fichier(s) copié(s) dans ~/Documents"));
  EXPECT_TRUE(banc.montre("Mots de passe des sites à importer"));
  EXPECT_TRUE(banc.montre("Google Chrome"));
  EXPECT_NE(banc.trouver("Ouvrir l'import", GenreTrace::Bouton), nullptr);
  EXPECT_NE(banc.trouver("Effacer les fichiers de mots de passe", GenreTrace::Bouton), nullptr);
  EXPECT_TRUE(banc.montre("À faire"));
  EXPECT_TRUE(banc.montre("•  Imprimante Bureau : installer son pilote."));
  EXPECT_TRUE(banc.montre("      Travail — IMAP (imap.b.fr)"));
  EXPECT_TRUE(banc.montre("      Bureau — POP (serveur automatique)"));
  EXPECT_TRUE(banc.montre("3 élément(s) non copié(s) ou abîmé(s) — voir le rapport."));
  EXPECT_NE(banc.trouver("Voir / imprimer le rapport", GenreTrace::Bouton), nullptr);
  EXPECT_NE(banc.trouver("Accueil", GenreTrace::Bouton), nullptr);
  EXPECT_EQ(banc.trouver("Enregistrer comme profil Vendrix…", GenreTrace::Bouton), nullptr) << "no profile file";
  EXPECT_FALSE(banc.derniere.redessiner_dans.has_value());

  // No software step, no follow-up, no account, nothing left behind: none of their lines.
  auto& [bilan, resultats] = std::get<0>(*r.app().bilan_restauration);
  resultats.clear();
  bilan.a_faire.clear();
  bilan.comptes.clear();
  bilan.abimes.clear();
  bilan.journal.clear();
  banc.trames(2);
  EXPECT_FALSE(banc.montre("Logiciels :"));
  EXPECT_FALSE(banc.montre("À faire"));
  EXPECT_FALSE(banc.montre("non copié(s)"));
  EXPECT_TRUE(banc.montre("•  Firefox : profil repris"));
}

TEST(RapportRestauration, VueDeLEchecEtRevenir) {
  RestaurationFinie r;
  BancEssai& banc = *r.banc;
  r.app().bilan_restauration = IssueRestauration(std::in_place_index<1>, std::string(texte_restauration_annulee));
  banc.trames(2);
  EXPECT_TRUE(banc.montre("La restauration n'a pas abouti"));
  EXPECT_EQ(banc.trouver("La restauration n'a pas abouti")->couleur, rgba32(palette_claire()[Avertissement]));
  EXPECT_TRUE(banc.montre(texte_restauration_annulee));
  EXPECT_FALSE(banc.montre("Migration terminée"));
  ASSERT_TRUE(banc.cliquer("Revenir", GenreTrace::Bouton));
  EXPECT_EQ(r.app().ecran, Ecran::ChoixRestauration);
  // Nothing shown while no outcome is there.
  r.app().bilan_restauration.reset();
  r.app().ecran = Ecran::RapportRestauration;
  banc.trames(2);
  EXPECT_FALSE(banc.montre("La restauration n'a pas abouti"));
  EXPECT_FALSE(banc.montre("Migration terminée"));
}

// A restore driven from the window: into a home that cannot be written nothing comes across, and the
// failure view gives the first failure; with one element that cannot be written, "Migration terminée" is
// in the warning colour and says how many elements were not restored. Nothing else changes.
TEST(RapportRestauration, RestaurationSansRienDeCopie) {
  for (const bool maison_impossible : {true, false}) {
    kvt_test::EnvironnementRestauration env;
    TemporairePropre temporaire(env.d / "tmp");
    kvt_test::VariableTemporaire sans("KVT_SANS_LOGICIELS", "");
    kvt_test::MigrationEssai m;
    m.fichier("fichiers/Documents/a.txt", "a");
    m.element("fichiers.Documents", "Documents", {"fichiers/Documents"}).cat = "Fichiers";
    m.fichier("fichiers/Images/b.jpg", "b");
    m.element("fichiers.Images", "Images", {"fichiers/Images"}).cat = "Fichiers";
    m.ecrire();
    kvt_test::ecrire_fichier(env.d / "fichier", "pas un dossier");
    // The home under a file, or its Documents folder taken by a file.
    kvt_test::VariableTemporaire cible("KVT_CIBLE", maison_impossible ? (env.d / "fichier" / "maison").string()
                                                                      : (env.d / "maison").string());
    if (!maison_impossible) kvt_test::ecrire_fichier(env.d / "maison" / "Documents", "pas un dossier");
    kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "restaurer");
    kvt_test::VariableTemporaire paquet("KVT_PAQUET", m.dossier.chemin.string());
    BancEssai banc;
    AppMigration& app = *banc.app;
    ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.plan_reinstallation.has_value(); }));
    banc.trame();
    ASSERT_TRUE(banc.cliquer("Restaurer", GenreTrace::Bouton));
    ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::RapportRestauration; }));
    banc.trames(2);
    ASSERT_TRUE(app.bilan_restauration && app.bilan_restauration->index() == 0) << maison_impossible;
    const BilanRestauration& bilan = std::get<0>(*app.bilan_restauration).first;
    if (maison_impossible) {
      EXPECT_FALSE(banc.montre("Migration terminée"));
      EXPECT_TRUE(banc.montre("La restauration n'a pas abouti"));
      ASSERT_TRUE(bilan.premier_echec.has_value());
      EXPECT_TRUE(banc.montre(*bilan.premier_echec)) << *bilan.premier_echec;
      EXPECT_TRUE(kvt_test::contient(*bilan.premier_echec, (env.d / "fichier").string())) << *bilan.premier_echec;
      ASSERT_TRUE(banc.cliquer("Revenir", GenreTrace::Bouton));
      EXPECT_EQ(app.ecran, Ecran::ChoixRestauration);
    } else {
      const TraceWidget* titre = banc.trouver("Migration terminée");
      ASSERT_NE(titre, nullptr);
      EXPECT_EQ(titre->couleur, rgba32(palette_claire()[Avertissement]));
      const TraceWidget* ligne = banc.trouver("1 élément(s) sur 2 non restauré(s) ou incomplet(s)");
      ASSERT_NE(ligne, nullptr);
      EXPECT_EQ(ligne->couleur, rgba32(palette_claire()[Avertissement]));
      EXPECT_TRUE(banc.montre("1 élément(s) non copié(s) ou abîmé(s) — voir le rapport."));
      EXPECT_NE(banc.trouver("Voir / imprimer le rapport", GenreTrace::Bouton), nullptr);
    }
  }
}

TEST(RapportRestauration, RapportEcritEtOuvert) {
  RestaurationFinie r;
  BancEssai& banc = *r.banc;
  const fs::path dossier = r.env.d / "cible" / "Documents" / "Rapports de migration";
  const fs::path fichier =
      dossier / ("Rapport-migration_" + en_slug("Hélène Dupont") + "_" + heure_locale("%Y-%m-%d") + ".html");
  ASSERT_TRUE(banc.cliquer("Voir / imprimer le rapport", GenreTrace::Bouton));
  ASSERT_TRUE(fs::exists(fichier));
  const std::string page = kvt_test::lire_fichier(fichier);
  EXPECT_NE(page.find("Rapport de migration"), std::string::npos);
  EXPECT_NE(page.find("Hélène Dupont"), std::string::npos);
  EXPECT_EQ(appels_attendus(r.env.faux, "xdg-open", 1), std::vector<std::string>{"xdg-open|" + fichier.string()});
  // Again the same day: the file is replaced.
  kvt_test::ecrire_fichier(fichier, "ancien");
  ASSERT_TRUE(banc.cliquer("Voir / imprimer le rapport", GenreTrace::Bouton));
  EXPECT_NE(kvt_test::lire_fichier(fichier).find("Rapport de migration"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator()), 1);

  // Documents is a file: no report, the notice, the restore still shown as done.
  r.app().identite_rapport->dossier_cible = r.env.d / "autre";
  kvt_test::ecrire_fichier(r.env.d / "autre" / "Documents", "un fichier");
  ASSERT_TRUE(banc.cliquer("Voir / imprimer le rapport", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<Avis>(r.app().dialogue));
  EXPECT_EQ(std::get<Avis>(r.app().dialogue).message.rfind("Rapport non enregistré : ", 0), 0u);
  EXPECT_EQ(r.app().ecran, Ecran::RapportRestauration);
  banc.trames(2);
  EXPECT_TRUE(banc.montre("Rapport non enregistré : "));
  EXPECT_TRUE(banc.montre("Migration terminée"));

  // An empty customer: the report is named after the old PC's user.
  r.app().dialogue = std::monostate{};
  r.app().identite_rapport->dossier_cible = r.env.d / "cible";
  r.app().identite_rapport->client = "";
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Voir / imprimer le rapport", GenreTrace::Bouton));
  const fs::path sans_client = dossier / ("Rapport-migration_" + en_slug("Client") + "_" + heure_locale("%Y-%m-%d") + ".html");
  EXPECT_TRUE(fs::exists(sans_client));
  // Each report written was opened once (the openers run side by side: their order is free); the one not
  // written never was.
  auto ouverts = appels_attendus(r.env.faux, "xdg-open", 3);
  std::sort(ouverts.begin(), ouverts.end());
  std::vector<std::string> attendus{"xdg-open|" + fichier.string(), "xdg-open|" + fichier.string(),
                                    "xdg-open|" + sans_client.string()};
  std::sort(attendus.begin(), attendus.end());
  EXPECT_EQ(ouverts, attendus);
}

// A home whose name is not UTF-8: the report goes into its own Documents, not into a folder named with
// replacement characters beside it.
TEST(RapportRestauration, RapportDansUneMaisonAuNomNonUtf8) {
  RestaurationFinie r;
  BancEssai& banc = *r.banc;
  const fs::path maison = r.env.d / std::string("j\xE9r\xF4me");
  fs::create_directories(maison);
  r.app().identite_rapport->cible = texte_chemin(maison);
  r.app().identite_rapport->dossier_cible = maison;
  ASSERT_TRUE(banc.cliquer("Voir / imprimer le rapport", GenreTrace::Bouton));
  EXPECT_TRUE(fs::exists(maison / "Documents" / "Rapports de migration" /
                         ("Rapport-migration_" + en_slug("Hélène Dupont") + "_" + heure_locale("%Y-%m-%d") + ".html")));
  EXPECT_FALSE(fs::exists(chemin_utf8(texte_chemin(maison))));
}

// Run as root for another user's home: the report is written with that user's rights and belongs to it, and
// a Documents linked to a folder that is not the user's is not followed.
TEST(RapportRestauration, RapportDansLaMaisonDUnAutre) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour écrire dans la maison d'un autre";
  RestaurationFinie r;
  BancEssai& banc = *r.banc;
  const fs::path maison = r.env.d / "marie";
  const fs::path secret = r.env.d / "secret";
  fs::create_directories(maison);
  fs::create_directories(secret);
  fs::permissions(secret, fs::perms::owner_all);
  ASSERT_EQ(::chown(maison.c_str(), 54321, 54321), 0);
  fs::create_directory_symlink(secret, maison / "Documents");
  ASSERT_EQ(::lchown((maison / "Documents").c_str(), 54321, 54321), 0);
  r.app().identite_rapport->dossier_cible = maison;

  ASSERT_TRUE(banc.cliquer("Voir / imprimer le rapport", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<Avis>(r.app().dialogue));
  const std::string avis = std::get<Avis>(r.app().dialogue).message;
  EXPECT_EQ(avis.rfind("Rapport non enregistré : ", 0), 0u) << avis;
  EXPECT_NE(avis.find("non suivi"), std::string::npos) << avis;
  EXPECT_TRUE(fs::is_empty(secret));

  r.app().dialogue = std::monostate{};
  fs::remove(maison / "Documents");
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Voir / imprimer le rapport", GenreTrace::Bouton));
  const fs::path dossier = maison / "Documents" / "Rapports de migration";
  const fs::path fichier =
      dossier / ("Rapport-migration_" + en_slug("Hélène Dupont") + "_" + heure_locale("%Y-%m-%d") + ".html");
  ASSERT_TRUE(fs::exists(fichier));
  for (const fs::path& p : {maison / "Documents", dossier, fichier}) {
    struct stat s {};
    ASSERT_EQ(::lstat(p.c_str(), &s), 0) << p;
    EXPECT_EQ(s.st_uid, 54321u) << p;
  }
}

TEST(RapportRestauration, ProfilVendrix) {
  RestaurationFinie r;
  BancEssai& banc = *r.banc;
  kvt_test::ecrire_fichier(r.m / "reglages/profil-vendrix.json", "[1, 2]");
  banc.trames(2);
  ASSERT_NE(banc.trouver("Enregistrer comme profil Vendrix…", GenreTrace::Bouton), nullptr);
  const fs::path vendrix = r.env.d / "vendrix";
  fs::create_directories(vendrix);
  // A cancelled dialog: nothing.
  kvt_test::ecrire_fichier(r.env.d / "sorties" / "zenity.code", "1");
  ASSERT_TRUE(banc.cliquer("Enregistrer comme profil Vendrix…", GenreTrace::Bouton));
  // The dialog's worker has answered once its request is gone; until then the next click would go to the
  // box that waits for it.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return !r.app().dialogue_chemin.has_value(); }));
  banc.trame();
  EXPECT_TRUE(fs::is_empty(vendrix));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r.app().dialogue));
  // A folder chosen: the profile under the label's slug, as an object holding its name.
  fs::remove(r.env.d / "sorties" / "zenity.code");
  kvt_test::ecrire_fichier(r.env.d / "sorties" / "zenity.txt", vendrix.string() + "\n");
  ASSERT_TRUE(banc.cliquer("Enregistrer comme profil Vendrix…", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return std::holds_alternative<Avis>(r.app().dialogue); }));
  const fs::path fichier = vendrix / (en_slug("Migration VIEUX-PC Hélène Dupont") + ".json");
  EXPECT_EQ(kvt_test::lire_fichier(fichier), "{\n  \"name\": \"Migration VIEUX-PC Hélène Dupont\"\n}");
  EXPECT_EQ(std::get<Avis>(r.app().dialogue).message,
            "Profil enregistré :\n" + fichier.string() + "\n\nIl s'ouvre dans Vendrix.");
  bool titre = false;
  for (const auto& a : appels_de(r.env.faux, "zenity"))
    titre = titre || a.find("Dossier « vendrix » de Korvanet Vendrix") != std::string::npos;
  EXPECT_TRUE(titre);
}

TEST(RapportRestauration, AccueilEffaceLesMotsDePasse) {
  RestaurationFinie r;
  BancEssai& banc = *r.banc;
  ASSERT_TRUE(fs::exists(r.prive));
  ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Bouton));
  EXPECT_EQ(r.app().ecran, Ecran::Accueil);
  EXPECT_FALSE(fs::exists(r.prive)) << "file erased, folder removed once empty";
}

// A click pressed as the restore's end puts up the report (the job's answer taken at the frame's start)
// was aimed at the screen before: it erases nothing through the report's buttons under the pointer.
TEST(RapportRestauration, UnClicPresseQuandLeRapportParaitNEffacePasLesMotsDePasse) {
  for (const char* bouton : {"Effacer les fichiers de mots de passe", "Accueil"}) {
    SCOPED_TRACE(bouton);
    RestaurationFinie r;
    BancEssai& banc = *r.banc;
    AppMigration& app = r.app();
    const TraceWidget* cible = banc.trouver(bouton, GenreTrace::Bouton);
    ASSERT_NE(cible, nullptr);
    const ImVec2 point = cible->centre();
    app.ecran = Ecran::Accueil;
    ImGui::SetCurrentContext(banc.contexte);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    banc.trames(2);
    io.MouseDown[0] = true;
    banc.trame([&](ContexteTrame&) { app.ecran = Ecran::RapportRestauration; });
    io.MouseDown[0] = false;
    banc.trames(2);
    EXPECT_EQ(app.ecran, Ecran::RapportRestauration);
    EXPECT_TRUE(fs::exists(r.prive));
    EXPECT_TRUE(banc.montre("Mots de passe des sites à importer"));
    // A click of its own still acts.
    ASSERT_TRUE(banc.cliquer(bouton, GenreTrace::Bouton));
    EXPECT_FALSE(fs::exists(r.prive));
  }
}

// A capture that seals an exported CSV file, restored through the window with the right code.
TEST(MotsDePasseRestauration, ImportPuisEffacement) {
  kvt_test::EnvironnementRestauration env;
  TemporairePropre temporaire(env.d / "tmp");
  kvt_test::VariableTemporaire sans("KVT_SANS_LOGICIELS", "");
  // A Firefox on the search path that only logs.
  const fs::path outils = env.d / "outils";
  kvt_test::ecrire_fichier(outils / "firefox", "#!/bin/sh\n. \"" + kvt_test::dossier_faux().string() +
                                                  "/_journal.sh\"\nkvt_journal \"$@\"\n");
  fs::permissions(outils / "firefox", fs::perms::owner_all);
  kvt_test::VariableTemporaire path("PATH", outils.string() + ":" + std::getenv("PATH"));

  const fs::path profil = env.d / "profil";
  kvt_test::ecrire_fichier(profil / "Documents/lettre.txt", "Bonjour");
  const std::string csv = "name,url,username,password\nbanque,https://banque.fr,marie,secret\n";
  kvt_test::ecrire_fichier(env.d / "export.csv", csv);
  std::vector<Element> elements;
  for (auto& e : catalogue_elements(profil, OrigineProfil::AncienDisque))
    if (e.coche) elements.push_back(std::move(e));
  OptionsCapture options = options_capture_essai(std::string(kvt_test::code_essai));
  options.fichiers_mots_de_passe = {{"chrome", env.d / "export.csv"}};
  const fs::path capture = env.d / "Migration";
  fs::create_directories(capture);
  Progression p;
  ASSERT_TRUE(executer_capture(elements, std::make_unique<DestinationDossier>(capture), p, profil, false, options).ok());
  ASSERT_TRUE(fs::exists(capture / "secrets/motsdepasse/chrome.csv.chiffre"));

  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "restaurer");
  kvt_test::VariableTemporaire paquet("KVT_PAQUET", capture.string());
  BancEssai banc;
  AppMigration& app = *banc.app;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.plan_reinstallation.has_value(); }));
  app.code_restauration = kvt_test::code_essai;
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Restaurer", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::RapportRestauration; }));
  banc.trames(2);
  ASSERT_TRUE(app.bilan_restauration && app.bilan_restauration->index() == 0);
  const auto& fichiers = std::get<0>(*app.bilan_restauration).first.mots_de_passe;
  ASSERT_EQ(fichiers.size(), 1u);
  const fs::path fichier = fichiers[0].chemin;
  const fs::path prive = fichier.parent_path();
  EXPECT_EQ(prive.parent_path(), env.d / "tmp");
  EXPECT_EQ(fs::status(prive).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(fichier).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(kvt_test::lire_fichier(fichier), csv);
  EXPECT_TRUE(banc.montre("Mots de passe des sites à importer"));
  EXPECT_TRUE(banc.montre("Google Chrome"));

  ASSERT_TRUE(banc.cliquer("Ouvrir l'import", GenreTrace::Bouton));
  EXPECT_EQ(appels_attendus(env.faux, "firefox", 1), std::vector<std::string>{"firefox|about:logins"});
  EXPECT_EQ(appels_attendus(env.faux, "xdg-open", 1), std::vector<std::string>{"xdg-open|" + prive.string()});

  // Erased: the bytes overwritten with zeros (seen through a descriptor kept open), the file deleted, the
  // folder removed.
  const int fd = ::open(fichier.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(banc.cliquer("Effacer les fichiers de mots de passe", GenreTrace::Bouton));
  std::string vu(csv.size(), 'x');
  EXPECT_EQ(::pread(fd, vu.data(), vu.size(), 0), static_cast<ssize_t>(csv.size()));
  ::close(fd);
  EXPECT_EQ(vu, std::string(csv.size(), '\0'));
  EXPECT_FALSE(fs::exists(fichier));
  EXPECT_FALSE(fs::exists(prive));
  banc.trames(2);
  EXPECT_FALSE(banc.montre("Mots de passe des sites à importer")) << "the card goes with the files";
  EXPECT_TRUE(banc.montre("Migration terminée"));
}

// Debian's Firefox is "firefox-esr" alone: "Ouvrir l'import" starts it on its password page.
TEST(MotsDePasseRestauration, ImportParLeFirefoxDeDebian) {
  kvt_test::EnvironnementRestauration env;
  const fs::path outils = env.d / "outils";
  kvt_test::ecrire_fichier(outils / "firefox-esr", "#!/bin/sh\n. \"" + kvt_test::dossier_faux().string() +
                                                      "/_journal.sh\"\nkvt_journal \"$@\"\n");
  fs::permissions(outils / "firefox-esr", fs::perms::owner_all);
  kvt_test::VariableTemporaire path("PATH", outils.string() + ":" + std::getenv("PATH"));
  BancEssai banc;
  ASSERT_TRUE(banc.app->sous_linux);
  ouvrir_import_mots_de_passe(*banc.app, "chrome", env.d / "prive" / "chrome.csv");
  EXPECT_EQ(appels_attendus(env.faux, "firefox-esr", 1), std::vector<std::string>{"firefox-esr|about:logins"});
}

TEST(MotsDePasseRestauration, RestesDUneExecutionTueeEffacesAuDemarrage) {
  kvt_test::EnvironnementRestauration env;
  TemporairePropre temporaire(env.d / "tmp");
  // Left by a run that was killed (no lock held any more), one still held by a running one, and look-alikes
  // that are not the program's private folders.
  const fs::path abandonne = env.d / "tmp" / "Korvanet-mots-de-passe-0a1b2c";
  const fs::path tenu = env.d / "tmp" / "Korvanet-mots-de-passe-ffffff";
  for (const auto& d : {abandonne, tenu}) {
    ASSERT_TRUE(creer_dossier_prive(d).ok());
    kvt_test::ecrire_fichier(d / "Mots de passe Google Chrome.csv", "name,url\nx,y\n");
    kvt_test::ecrire_fichier(d / "Mots de passe Brave.csv", "");
  }
  auto verrou = verrouiller_dossier_prive(tenu);
  ASSERT_TRUE(verrou.has_value());
  const fs::path ouvert = env.d / "tmp" / "Korvanet-mots-de-passe-123456";  // readable by others: not ours
  kvt_test::ecrire_fichier(ouvert / "garde.csv", "x");
  fs::permissions(ouvert, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const fs::path autre_nom = env.d / "tmp" / "Korvanet-mots-de-passe-XYZ";
  ASSERT_TRUE(creer_dossier_prive(autre_nom).ok());
  kvt_test::ecrire_fichier(autre_nom / "garde.csv", "x");
  const fs::path cible_lien = env.d / "ailleurs";
  ASSERT_TRUE(creer_dossier_prive(cible_lien).ok());
  kvt_test::ecrire_fichier(cible_lien / "garde.csv", "x");
  fs::create_directory_symlink(cible_lien, env.d / "tmp" / "Korvanet-mots-de-passe-abcdef");
  // A sub-folder in an abandoned folder stays, and so does the folder holding it.
  const fs::path avec_sous_dossier = env.d / "tmp" / "Korvanet-mots-de-passe-222222";
  ASSERT_TRUE(creer_dossier_prive(avec_sous_dossier).ok());
  kvt_test::ecrire_fichier(avec_sous_dossier / "a.csv", "x");
  kvt_test::ecrire_fichier(avec_sous_dossier / "sous" / "b.csv", "y");

  { BancEssai banc; }
  EXPECT_FALSE(fs::exists(abandonne));
  EXPECT_TRUE(fs::exists(tenu / "Mots de passe Google Chrome.csv")) << "held by a running program";
  EXPECT_TRUE(fs::exists(ouvert / "garde.csv"));
  EXPECT_TRUE(fs::exists(autre_nom / "garde.csv"));
  EXPECT_TRUE(fs::exists(cible_lien / "garde.csv"));
  EXPECT_FALSE(fs::exists(avec_sous_dossier / "a.csv"));
  EXPECT_EQ(kvt_test::lire_fichier(avec_sous_dossier / "sous" / "b.csv"), "y") << "never a recursive removal";

  verrou.reset();
  { BancEssai banc; }
  EXPECT_FALSE(fs::exists(tenu)) << "once nobody holds it";
}

// A Wi-Fi key that a restore killed while nmcli had it left in the temporary folder goes at the next start.
TEST(MotsDePasseRestauration, CleWifiDUneExecutionTueeEffaceeAuDemarrage) {
  kvt_test::EnvironnementRestauration env;
  TemporairePropre temporaire(env.d / "tmp");
  const fs::path abandonne = env.d / "tmp" / "kvt_wifi_5e6f7a8b";
  ASSERT_TRUE(creer_dossier_prive(abandonne).ok());
  kvt_test::ecrire_fichier(abandonne / "cle", "802-11-wireless-security.psk:CleSecrete123\n");
  { BancEssai banc; }
  EXPECT_FALSE(fs::exists(abandonne));
}
