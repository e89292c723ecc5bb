// The capture road's first screens driven headless through the test seam: the cleaning step, its job and
// its cancel, the element choice over a small profile, an old disk's profile, the site-password card and
// the erasing of attached files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "commun/texte.h"
#include "nettoyeur/categorie.h"
#include "outils_ecrans.h"
#include "elements/manifeste.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/suppression.h"
#include "ui/actions.h"
#include "vers_linux/vers_linux.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

namespace {

// Builds a cleaning category whose single location is `dossier`; its label is "Caches " followed
// by the id, so the tests look for "Caches a" and the like as checkboxes, and `coche` sets whether
// it starts ticked.
CategorieNettoyage categorie(const std::string& id, const fs::path& dossier, bool coche) {
  auto c = nouvelle_categorie(id, "Essai", "Caches " + id, coche);
  c.emplacements = {EmplacementDossier{dossier, std::nullopt, 0, true}};
  return c;
}

// The cleaning asks the system nothing but file removals; `retenir` (when set) holds the removal of a file
// whose path holds it until `libere` is raised.
struct Retenue {
  // Raised by a held worker once it has reached the point where it waits, so a test can wait for
  // this before it acts on the screen.
  std::atomic<bool> entree{false};
  // Polled every millisecond by the held worker; the tests raise it themselves, and the
  // `Liberation` guards raise it when they go out of scope, so no worker is left waiting past the
  // end of a test.
  std::atomic<bool> libere{false};
};
// Starts from the system context and replaces the guard, the process listing and the administrator
// check, so the cleaning sees no running process and no administrator rights; only the removal of
// files still reaches the real call. An empty `retenir` holds nothing, while "/a/cache" holds only
// files whose path contains that text.
ContexteNettoyage contexte_essai(std::shared_ptr<Retenue> retenue, std::string retenir) {
  ContexteNettoyage ctx = contexte_systeme();
  // Static, so the pointer stored in the context stays valid after this function returns and for
  // every worker that copies the context.
  static const GardeNettoyage aucune;
  ctx.garde = &aucune;
  ctx.processus = [] { return EnsembleProcessus{}; };
  ctx.administrateur = [] { return false; };
  // The shared pointer is captured by value, so the `Retenue` lives as long as any copy of the
  // context does.
  ctx.supprimer_fichier = [retenue, retenir](const DossierOuvert& d, const std::string& nom, const fs::path& chemin) {
    // A plain substring match on the whole path.
    if (!retenir.empty() && chemin.string().find(retenir) != std::string::npos) {
      retenue->entree = true;
      while (!retenue->libere) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reached at once when nothing is held, or after `libere` is raised when something is.
    return supprimer_fichier_dans(d, nom);
  };
  return ctx;
}

// Gives the notice's message, or an empty string when the dialog holds anything else, so a test
// can compare it without checking the variant first.
std::string avis(const AppMigration& app) {
  const auto* a = std::get_if<Avis>(&app.dialogue);
  return a ? a->message : std::string();
}

// Linear search by id; returns nullptr when no element matches, or else a pointer into
// `app.elements` that stays valid only while that vector is unchanged.
const Element* element(const AppMigration& app, std::string_view id) {
  for (const auto& e : app.elements)
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace

// Home card to the cleaning step, then "Passer cette étape" to the element choice.
TEST(EcransCapture, DeLAccueilAuChoixDesElements) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  // A single ticked category is enough for the cleaning screen to list a checkbox.
  banc.app->source_categories = [&] { return std::vector<CategorieNettoyage>{categorie("a", env.d / "a", true)}; };
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  EXPECT_EQ(banc.app->ecran, Ecran::Nettoyage);
  banc.trame();
  EXPECT_TRUE(banc.montre("Étape 1 : nettoyage (facultatif)"));
  EXPECT_NE(banc.trouver("Caches a", GenreTrace::Case), nullptr);
  ASSERT_TRUE(banc.cliquer("Passer cette étape", GenreTrace::Bouton));
  EXPECT_EQ(banc.app->ecran, Ecran::ChoixElements);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(banc.app->dialogue)) << "skipping tells nothing";
  banc.trame();
  EXPECT_TRUE(banc.montre("Étape 2 : quoi copier"));
  EXPECT_FALSE(banc.app->elements.empty()) << "the catalogue of the current profile is built";
}

// Folder a holds 1200 + 800 = 2000 bytes and is ticked, b holds 300 bytes and is not, and the
// third category is marked absent.
TEST(EcransCapture, NettoyageTermineVersLeChoix) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::ecrire_fichier(env.d / "a/cache1", std::string(1200, 'x'));
  kvt_test::ecrire_fichier(env.d / "a/sous/cache2", std::string(800, 'x'));
  kvt_test::ecrire_fichier(env.d / "b/garde", std::string(300, 'x'));
  BancEssai banc;
  banc.app->source_categories = [&] {
    auto absente = categorie("absente", env.d / "c", true);
    absente.present = false;
    return std::vector<CategorieNettoyage>{categorie("a", env.d / "a", true), categorie("b", env.d / "b", false),
                                           absente};
  };
  // An empty `retenir`: no removal is held, so the job runs straight through.
  banc.app->contexte_nettoyage = [] { return contexte_essai(std::make_shared<Retenue>(), ""); };
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  // A category that is not present is not shown at all.
  EXPECT_FALSE(banc.montre("Caches absente"));
  // The figure counts only ticked categories: 1200 + 800 = 2000, without b's 300.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.montre("Espace récupérable sélectionné : " + taille_lisible(2000)); }));
  EXPECT_TRUE(banc.montre(taille_lisible(300))) << "an unticked category shows its size too";
  EXPECT_TRUE(banc.trouver("Nettoyer et continuer", GenreTrace::Bouton)->actif);
  ASSERT_TRUE(banc.cliquer("Nettoyer et continuer", GenreTrace::Bouton));
  EXPECT_EQ(banc.app->ecran, Ecran::Progression);
  ASSERT_TRUE(banc.app->affichage_progression.has_value());
  // The job's total is the same 2000 ticked bytes, so the progress runs from 0 to that figure.
  EXPECT_EQ(banc.app->affichage_progression->progression->total.load(), 2000u);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->ecran == Ecran::ChoixElements; }));
  EXPECT_EQ(avis(*banc.app), "Nettoyage terminé : " + taille_lisible(2000) + " libérés.");
  EXPECT_EQ(banc.app->octets_liberes, 2000u);
  // Both of a's files, including the one in a subfolder, are removed, while the unticked b keeps
  // its file.
  EXPECT_FALSE(fs::exists(env.d / "a/cache1"));
  EXPECT_FALSE(fs::exists(env.d / "a/sous/cache2"));
  EXPECT_TRUE(fs::exists(env.d / "b/garde"));
  EXPECT_FALSE(banc.app->elements.empty());
  // The notice is drawn on the element choice after the frames that follow the change of screen.
  banc.trames(2);
  EXPECT_TRUE(banc.montre("Nettoyage terminé : " + taille_lisible(2000) + " libérés."));
}

TEST(EcransCapture, BoutonNettoyerAttendLAnalyse) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::ecrire_fichier(env.d / "a/cache", "x");
  // Every analysis is held at its start until the test lets it go.
  auto retenue = std::make_shared<Retenue>();
  // Its destructor releases the worker on every way out of the test, failed ASSERT included, so
  // the analysis thread never stays stuck in its loop.
  struct Liberation {
    std::shared_ptr<Retenue> r;
    ~Liberation() { r->libere = true; }
  } liberation{retenue};
  BancEssai banc;
  banc.app->source_categories = [&] { return std::vector<CategorieNettoyage>{categorie("a", env.d / "a", true)}; };
  banc.app->contexte_nettoyage = [&] {
    ContexteNettoyage ctx = contexte_essai(retenue, "");
    // Replaces the process listing that `contexte_essai` set, so the hold comes from the analysis
    // asking for processes and not from any removal.
    ctx.processus = [retenue] {
      retenue->entree = true;
      while (!retenue->libere) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return EnsembleProcessus{};
    };
    return ctx;
  };
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  // An analysis replaced by the next one: its flag is not the one shown.
  const auto premier_drapeau = banc.app->analyse_terminee;
  const auto premier_arret = banc.app->arret_analyse;
  // Choosing a mode starts another analysis, which stops the first one and takes fresh shared
  // flags.
  choisir_parcours(*banc.app, Parcours::Formatage);
  EXPECT_TRUE(premier_arret->load()) << "choosing a mode again stops the earlier analysis";
  EXPECT_NE(banc.app->analyse_terminee, premier_drapeau);
  // Setting the old flag must not enable the button: the screen reads the current analysis's flag
  // only.
  premier_drapeau->store(true);
  banc.trame();
  banc.trame();
  EXPECT_TRUE(banc.montre("Analyse en cours…"));
  // While the analysis is held, the button exists but stays inactive.
  EXPECT_FALSE(banc.trouver("Nettoyer et continuer", GenreTrace::Bouton)->actif);
  retenue->libere = true;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->analyse_terminee->load(); }));
  banc.trame();
  // Nothing ticked: straight to the element choice, no progress screen, no notice.
  banc.app->coches_nettoyage.assign(banc.app->coches_nettoyage.size(), false);
  banc.trame();
  EXPECT_TRUE(banc.montre("Espace récupérable sélectionné : 0 o"));
  ASSERT_TRUE(banc.cliquer("Nettoyer et continuer", GenreTrace::Bouton));
  EXPECT_EQ(banc.app->ecran, Ecran::ChoixElements);
  EXPECT_FALSE(banc.app->affichage_progression.has_value());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(banc.app->dialogue));
  // Nothing ticked, so the cache file is still there.
  EXPECT_TRUE(fs::exists(env.d / "a/cache"));
}

// Three ticked categories of 100 bytes each, processed in the order a, b, c.
TEST(EcransCapture, AnnulerArreteLeNettoyageApresLaCategorieEnCours) {
  kvt_test::EnvironnementFenetre env;
  for (const char* n : {"a", "b", "c"}) kvt_test::ecrire_fichier(env.d / n / "cache", std::string(100, 'x'));
  auto retenue = std::make_shared<Retenue>();
  struct Liberation {
    std::shared_ptr<Retenue> r;
    ~Liberation() { r->libere = true; }
  } liberation{retenue};
  BancEssai banc;
  banc.app->source_categories = [&] {
    return std::vector<CategorieNettoyage>{categorie("a", env.d / "a", true), categorie("b", env.d / "b", true),
                                           categorie("c", env.d / "c", true)};
  };
  // Only a's file matches "/a/cache", so the job is held inside the first category.
  banc.app->contexte_nettoyage = [&] { return contexte_essai(retenue, "/a/cache"); };
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->analyse_terminee->load(); }));
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Nettoyer et continuer", GenreTrace::Bouton));
  // Waits until the worker is inside a's removal, so the cancel lands in the middle of a category.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return retenue->entree.load(); }));
  banc.trame();
  EXPECT_TRUE(banc.montre("Nettoyage en cours"));
  EXPECT_TRUE(banc.montre("Suppression des caches et fichiers temporaires"));
  EXPECT_TRUE(banc.montre("La mise en veille est bloquée pendant le transfert."));
  EXPECT_TRUE(banc.montre("Nettoyage : Caches a"));
  // Pressed while the removal is held; the next frame shows the button as "Annulation…", inactive.
  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  banc.trame();
  const TraceWidget* annulation = banc.trouver("Annulation…", GenreTrace::Bouton);
  ASSERT_NE(annulation, nullptr);
  EXPECT_FALSE(annulation->actif);
  // Released: the worker ends category a and then stops before b.
  retenue->libere = true;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->ecran == Ecran::ChoixElements; }));
  // Only a's 100 bytes were freed, which the notice reports.
  EXPECT_EQ(avis(*banc.app), "Nettoyage arrêté : 100 o libérés.");
  EXPECT_FALSE(fs::exists(env.d / "a/cache")) << "the category under way is finished";
  EXPECT_TRUE(fs::exists(env.d / "b/cache"));
  EXPECT_TRUE(fs::exists(env.d / "c/cache"));
}

// Once "Annuler" is pressed the counts line keeps the sizes and the percentage, but no longer the speed
// nor the time left: the job is stopping.
TEST(EcransCapture, AnnulationSansDebitNiTempsRestant) {
  // Drives the progress screen directly with a job of 4000 bytes, without any worker.
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  auto p = std::make_shared<Progression>();
  p->total = 4000;
  ouvrir_progression(app, p, "Capture en cours", "Vers : /x", GenreTache::Capture);
  // One frame with nothing done, then one after 1000 bytes, so the counts line has moved between
  // two frames.
  banc.trame();
  p->fait = 1000;
  banc.trame();
  // 1000 out of 4000 is 25 %, written with a space before the percent sign.
  const std::string comptes = taille_lisible(1000) + " sur " + taille_lisible(4000) + " (25 %)";
  // The first drawn text that contains " sur " and the total; empty when no such text is drawn.
  auto ligne = [&] {
    for (const auto& t : banc.textes())
      if (kvt_test::contient(t, " sur " + taille_lisible(4000))) return t;
    return std::string();
  };
  // Before cancelling, the line also carries a speed ("/s") and a time left ("environ").
  EXPECT_TRUE(kvt_test::contient(ligne(), "/s — environ ")) << ligne();
  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  // The button's only effect on the job is to raise the shared `annuler` flag.
  EXPECT_TRUE(p->annuler.load());
  banc.trame();
  EXPECT_NE(banc.trouver("Annulation…", GenreTrace::Bouton), nullptr);
  EXPECT_EQ(ligne(), comptes);
  // After the cancel the counts still follow the job: 2000 out of 4000 gives 50 %.
  p->fait = 2000;
  banc.trame();
  EXPECT_EQ(ligne(), taille_lisible(2000) + " sur " + taille_lisible(4000) + " (50 %)");
}

TEST(EcransCapture, ChoixDesElementsAvecLeursTailles) {
  kvt_test::EnvironnementFenetre env;
  // With this variable set, the bench opens straight on the element choice over the test profile.
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "elements");
  BancEssai banc;
  // Waits until the summary is shown and no size is still being computed.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.montre("élément(s) — ") && !banc.montre("calcul en cours"); }));
  const AppMigration& app = *banc.app;
  EXPECT_EQ(app.ecran, Ecran::ChoixElements);
  EXPECT_TRUE(app.profil_courant);
  const auto mesures = app.mesures_elements->lire();
  std::uint64_t total = 0;
  std::size_t coches = 0;
  // Each ticked element must have a ticked checkbox and a finished measure, whose first value is
  // its size in bytes.
  for (std::size_t i = 0; i < app.elements.size(); ++i) {
    if (!app.coches_elements[i]) continue;
    const Element& e = app.elements[i];
    ++coches;
    const TraceWidget* c = banc.trouver(e.nom, GenreTrace::Case);
    ASSERT_NE(c, nullptr) << e.nom;
    EXPECT_TRUE(c->coche) << e.nom;
    ASSERT_TRUE(mesures[i].has_value()) << e.nom;
    total += mesures[i]->first;
  }
  const Element* docs = element(app, "fichiers.Documents");
  ASSERT_NE(docs, nullptr);
  EXPECT_TRUE(banc.montre(taille_lisible(5000))) << "Documents: two files";
  EXPECT_TRUE(banc.montre(taille_lisible(500))) << "the desktop";
  // Documents (5000) plus the desktop (500) give 5500, so those two are the ticked elements that
  // hold bytes.
  EXPECT_EQ(total, 5500u);
  EXPECT_TRUE(banc.montre(fmt::format("{} élément(s) — {}", coches, taille_lisible(total))));
  EXPECT_TRUE(banc.trouver("Continuer", GenreTrace::Bouton)->actif);
  EXPECT_NE(element(app, "reglages.wifi"), nullptr) << "this PC's settings are offered for its own profile";
  EXPECT_TRUE(banc.montre("Mots de passe des sites"));
  EXPECT_TRUE(banc.montre("Google Chrome"));
  EXPECT_TRUE(banc.montre("non exporté"));

  // "tout / rien" on the files: all unticked, then all ticked again.
  ASSERT_TRUE(banc.cliquer("tout / rien", GenreTrace::Bouton));
  // One frame so that the checkbox traces reflect the click.
  banc.trame();
  EXPECT_FALSE(banc.trouver("Documents", GenreTrace::Case)->coche);
  ASSERT_TRUE(banc.cliquer("tout / rien", GenreTrace::Bouton));
  banc.trame();
  EXPECT_TRUE(banc.trouver("Documents", GenreTrace::Case)->coche);

  // With every measure done, "Continuer" leads to the destination screen.
  ASSERT_TRUE(banc.cliquer("Continuer", GenreTrace::Bouton));
  EXPECT_EQ(banc.app->ecran, Ecran::Destination);
}

// The way home stops the measure of the elements; taken up again, the element choice measures what was
// left unmeasured (its list and ticks kept), and "Continuer" does not wait for ever.
TEST(EcransCapture, MesureArreteeParLAccueilReprise) {
  kvt_test::EnvironnementFenetre env;
  // Enough files that the measure is still under way when the home screen is asked for.
  for (int i = 0; i < 40000; ++i)
    kvt_test::ecrire_fichier(env.d / "profil/Documents/beaucoup" / std::to_string(i / 1000) / std::to_string(i), "");
  BancEssai banc;
  AppMigration& app = *banc.app;
  banc.app->source_categories = [] { return std::vector<CategorieNettoyage>{}; };
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Passer cette étape", GenreTrace::Bouton));
  ASSERT_EQ(app.ecran, Ecran::ChoixElements);
  ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Navigation));
  ASSERT_EQ(app.ecran, Ecran::Accueil);
  const auto mesures = app.mesures_elements->lire();
  // When the measure won that race there is nothing left to resume, so the case is skipped.
  if (std::all_of(mesures.begin(), mesures.end(), [](const auto& m) { return m.has_value(); }))
    GTEST_SKIP() << "the measure ended before the home screen was asked for";
  const Element* docs = element(app, "fichiers.Documents");
  ASSERT_NE(docs, nullptr);
  // The index comes from the pointer difference, since `coches_elements` runs parallel to
  // `elements`.
  const std::size_t i_docs = static_cast<std::size_t>(docs - app.elements.data());
  app.coches_elements[i_docs] = false;  // a tick changed before the way home stays

  banc.trame();
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Passer cette étape", GenreTrace::Bouton));
  // The tick changed before going home is still off, so the list and its ticks were kept.
  EXPECT_FALSE(app.coches_elements[i_docs]);
  app.coches_elements[i_docs] = true;
  // "Continuer" becomes active only when the resumed measure has ended, so this also bounds that
  // measure.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    const TraceWidget* c = banc.trouver("Continuer", GenreTrace::Bouton);
    return c && c->actif;
  }));
  EXPECT_FALSE(banc.montre("calcul en cours"));
  const auto reprises = app.mesures_elements->lire();
  ASSERT_EQ(reprises.size(), app.elements.size());
  ASSERT_TRUE(reprises[i_docs].has_value());
  // The empty files add no bytes to the 5000 of Documents, and the count is 40002: its two files
  // plus the 40000 new ones.
  EXPECT_EQ(reprises[i_docs]->first, 5000u);
  EXPECT_EQ(reprises[i_docs]->second, 40002u);
}

TEST(EcransCapture, AutreDossierDeProfilEstUnAncienDisque) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "elements");
  // An old disk's profile holding a 700-byte letter and an empty Chrome profile folder.
  const fs::path ancien = env.d / "disque/Users/Paul";
  kvt_test::ecrire_fichier(ancien / "Documents/lettre.txt", std::string(700, 'p'));
  fs::create_directories(ancien / "AppData/Local/Google/Chrome/User Data/Default");
  // The fake zenity prints this line as the chosen folder.
  kvt_test::ecrire_fichier(env.d / "sorties/zenity.txt", ancien.string() + "\n");
  BancEssai banc;
  banc.trames(2);
  // Kept to check that the measure of the current profile is stopped once another profile is
  // chosen.
  const auto arret_precedent = banc.app->arret_mesure;
  const TraceWidget* liste = banc.trouver("profil — session actuelle", GenreTrace::Champ);
  ASSERT_NE(liste, nullptr);
  // Opens the profile list, whose popup holds the button clicked below.
  banc.cliquer_en(liste->centre());
  banc.trame();

  ASSERT_TRUE(banc.cliquer("Autre dossier de profil (ancien disque branché)…", GenreTrace::Bouton));
  // The folder is chosen through a worker, so the profile changes some frames later.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->profil == ancien; }));
  EXPECT_TRUE(arret_precedent->load()) << "the measure of the previous profile is stopped";
  const AppMigration& app = *banc.app;
  EXPECT_FALSE(app.profil_de_ce_pc);
  EXPECT_FALSE(app.profil_courant);
  // The settings of this PC are not offered for another disk's profile.
  for (const char* id : {"reglages.wifi", "reglages.imprimantes", "reglages.logiciels", "reglages.auditlinux"})
    EXPECT_EQ(element(app, id), nullptr) << id;
  EXPECT_NE(element(app, "fichiers.Documents"), nullptr);
  EXPECT_TRUE(app.exports_mots_de_passe.empty()) << "no password export for an old disk";
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.montre(taille_lisible(700)); }));
  EXPECT_TRUE(banc.montre("Ancien disque : fichiers, navigateurs, courriel et réglages des logiciels (pas les Wi-Fi, "
                          "imprimantes ni la liste des logiciels)."));
  EXPECT_EQ(banc.trouver("Mots de passe des sites"), nullptr);
  const auto appels = faux.appels();
  // The only outside program run is the one folder picker, with these arguments in this order.
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0], "zenity|--file-selection|--title|Dossier du profil (ex. E:\\Users\\Jean)|--directory");

  // Picked again later from the list: still an old disk.
  banc.app->profil = env.d / "profil";
  // Choosing it again from the list still treats it as an old disk.
  choisir_profil(*banc.app, ancien);
  EXPECT_FALSE(banc.app->profil_de_ce_pc);
  EXPECT_EQ(element(*banc.app, "reglages.wifi"), nullptr);
  // The old disk's folder was appended at the end of the profile list.
  EXPECT_EQ(banc.app->dossiers_profil.back().dossier, ancien);
}

TEST(EcransCapture, AjouterUnDossier) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "elements");
  kvt_test::ecrire_fichier(env.d / "Photos/a.jpg", std::string(4321, 'j'));
  BancEssai banc;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return !banc.montre("calcul en cours"); }));
  // The count before any addition, to show that a refused folder adds nothing.
  const std::size_t avant = banc.app->elements.size();
  const auto arret_precedent = banc.app->arret_mesure;
  // Already listed (another letter case, a trailing separator): refused.
  kvt_test::ecrire_fichier(env.d / "sorties/zenity.txt", (env.d / "PROFIL/documents/").string() + "\n");
  ASSERT_TRUE(banc.cliquer("Ajouter un dossier…", GenreTrace::Bouton));
  // Waits until the dialog's worker has answered and its result has been handled.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return !banc.app->dialogue_chemin.has_value(); }));
  EXPECT_EQ(avis(*banc.app), "Ce dossier est déjà dans la liste.");
  EXPECT_EQ(banc.app->elements.size(), avant);
  // Clears the notice so that the next addition starts without one.
  banc.app->dialogue = std::monostate{};
  // A new folder: appended ticked and measured with the others, the earlier measure stopped first.
  kvt_test::ecrire_fichier(env.d / "sorties/zenity.txt", (env.d / "Photos").string() + "\n");
  ASSERT_TRUE(banc.cliquer("Ajouter un dossier…", GenreTrace::Bouton));
  // The new folder is appended at the end of the list.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->elements.size() == avant + 1; }));
  EXPECT_TRUE(arret_precedent->load());
  EXPECT_TRUE(banc.app->coches_elements.back());
  EXPECT_TRUE(banc.app->elements.back().note.ends_with("Ajouté à la main.")) << banc.app->elements.back().note;
  // Its measure reaches the 4321 bytes of the single photo.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.montre(taille_lisible(4321)); }));
}

TEST(EcransCapture, FichiersJointsEffacesAuRetourEtAuChangementDeProfil) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "elements");
  const std::string contenu = "name,url,username,password\nbanque,https://b.fr,jean,secret\n";
  fs::create_directories(env.d / "temoins");
  fs::create_directories(env.d / "autre/Documents");
  // The same export is erased on two ways out: going home, and choosing another profile.
  for (const char* moment : {"accueil", "profil"}) {
    BancEssai banc;
    banc.trames(2);
    ASSERT_FALSE(banc.app->exports_mots_de_passe.empty());
    const fs::path export_csv = env.d / "profil/Downloads" / (std::string(moment) + ".csv");
    kvt_test::ecrire_fichier(export_csv, contenu);
    // The fake keeps a hard link: what the file held when it was deleted stays readable.
    const fs::path temoin = env.d / "temoins" / (std::string(moment) + ".csv");
    // The hard link keeps the file's content readable after its name is removed.
    fs::create_hard_link(export_csv, temoin);
    kvt_test::ecrire_fichier(env.d / "sorties/zenity.txt", export_csv.string() + "\n");
    ASSERT_TRUE(banc.cliquer("Joindre le fichier…", GenreTrace::Bouton));
    // The row names the attached file once the picker's answer has been handled.
    ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.montre("joint : " + std::string(moment) + ".csv"); }));
    // The picker opens in the profile's Downloads folder, with a CSV filter in both letter cases.
    EXPECT_EQ(faux.appels().back(), "zenity|--file-selection|--title|Fichier des mots de passe exporté (.csv)|"
                                    "--filename|" + (env.d / "profil/Downloads").string() +
                                        "/|--file-filter|Fichier CSV | *.csv *.CSV");
    // Attaching leaves the file in place; only leaving erases it.
    EXPECT_TRUE(fs::exists(export_csv));
    if (std::string(moment) == "accueil") {
      ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Navigation));
      EXPECT_EQ(banc.app->ecran, Ecran::Accueil);
    } else {
      // The other profile is first registered in the list, then chosen.
      banc.app->dossiers_profil.push_back({env.d / "autre", false});
      choisir_profil(*banc.app, env.d / "autre");
    }
    EXPECT_FALSE(fs::exists(export_csv)) << moment;
    // Seen through the link, the content was overwritten with as many zero bytes as it held before
    // removal.
    EXPECT_EQ(kvt_test::lire_fichier(temoin), std::string(contenu.size(), '\0')) << moment;
    EXPECT_TRUE(banc.app->fichiers_mots_de_passe_joints.empty());
  }
}

TEST(EcransCapture, UnFichierQuiNEstPasUnExportNEstPasJoint) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "elements");
  BancEssai banc;
  banc.trame();
  ASSERT_FALSE(banc.app->exports_mots_de_passe.empty());
  const fs::path photo = env.d / "vacances.csv";
  kvt_test::ecrire_fichier(photo, "date,lieu\n2024,mer\n");
  // Row 0 is the first export offered; the file has a CSV shape but not the export's columns.
  joindre_si_export(*banc.app, 0, photo);
  // Only the notice's first 51 characters are compared.
  EXPECT_EQ(avis(*banc.app).substr(0, 51), "Ce fichier n'est pas un export de mots de passe (la");
  EXPECT_FALSE(banc.app->exports_mots_de_passe[0].fichier.has_value());
  EXPECT_TRUE(banc.app->fichiers_mots_de_passe_joints.empty());
  // Replaced by a real export, then by another: the row shows the last one, both are listed for erasing.
  const fs::path a = env.d / "a.csv", b = env.d / "b.csv";
  kvt_test::ecrire_fichier(a, "name,url,username,password\n");
  // Quoted headers and an extra "note" column are still accepted as an export.
  kvt_test::ecrire_fichier(b, "\"name\",\"url\",\"username\",\"password\",\"note\"\n");
  joindre_si_export(*banc.app, 0, a);
  joindre_si_export(*banc.app, 0, b);
  // The row keeps the last file, while both stay listed for erasing.
  EXPECT_EQ(banc.app->exports_mots_de_passe[0].fichier, b);
  EXPECT_EQ(banc.app->fichiers_mots_de_passe_joints, (std::vector<fs::path>{a, b}));
  EXPECT_TRUE(fs::exists(photo)) << "a refused file is left alone";
}

// A site-password export attached from Downloads leaves the size of the Downloads element, travels sealed only
// (the folder element leaves it out), is erased once the capture is complete, and never reaches the new home
// in clear.
TEST(EcransCapture, ExportJointNeVoyageQueScelle) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "elements");
  // Temporary files go inside the test folder.
  kvt_test::VariableTemporaire temporaire("TMPDIR", (env.d / "tmp").string());
  fs::create_directories(env.d / "tmp");
  const std::string csv = "name,url,username,password\nbanque,https://banque.example,marie,Tr3s-S3cret!\n";
  const fs::path export_csv = env.d / "profil/Downloads/Mots de passe Chrome.csv";
  kvt_test::ecrire_fichier(export_csv, csv);
  kvt_test::ecrire_fichier(env.d / "profil/Downloads/facture.pdf", std::string(1000, 'p'));
  // A link to the export, used to read what is left of its content once it is erased.
  fs::create_hard_link(export_csv, env.d / "temoin.csv");
  BancEssai banc;
  AppMigration& app = *banc.app;
  // Starts at the element count, which stands for "not found"; the loop keeps the last element
  // whose first source is Downloads.
  std::size_t telechargements = app.elements.size();
  for (std::size_t i = 0; i < app.elements.size(); ++i) {
    const auto& sources = app.elements[i].sources;
    if (!sources.empty() && sources[0].chemin == env.d / "profil/Downloads") telechargements = i;
  }
  ASSERT_LT(telechargements, app.elements.size());
  // Empty until the Downloads element has a measure.
  auto mesure = [&]() -> std::optional<std::uint64_t> {
    const auto table = app.mesures_elements->lire();
    if (telechargements >= table.size() || !table[telechargements]) return std::nullopt;
    return table[telechargements]->first;
  };
  // Before attaching: 1000 for the invoice plus the 76 bytes of the CSV, so 1076.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return mesure() == 1000 + csv.size(); }));

  // Attached: measured again, without it.
  ASSERT_FALSE(app.exports_mots_de_passe.empty());
  joindre_si_export(app, 0, export_csv);
  // Attaching triggers a new measure that leaves the export out: 1000.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return mesure() == 1000u; })) << mesure().value_or(0);

  // Only that element, into a folder.
  for (std::size_t i = 0; i < app.coches_elements.size(); ++i) app.coches_elements[i] = i == telechargements;
  app.vers_reseau = false;
  app.dossier_destination = (env.d / "destination").string();
  fs::create_directories(env.d / "destination");
  const auto choisis = elements_selectionnes(app);
  ASSERT_EQ(choisis.size(), 1u);
  // The selected element carries the measure without the export.
  EXPECT_EQ(choisis[0].taille, std::optional<std::uint64_t>(1000));
  demarrer_capture(app, choisis);
  // Up to 120 seconds for the whole capture.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }, 120));
  ASSERT_TRUE(app.dossier_capture.has_value());
  const fs::path migration = *app.dossier_capture;
  ASSERT_TRUE(fs::exists(migration / "manifest.json"));
  const fs::path scelle = migration / "secrets/motsdepasse/chrome.csv.chiffre";
  EXPECT_TRUE(fs::exists(scelle));
  // Every file but the sealed one is searched for the password's text.
  for (const auto& e : fs::recursive_directory_iterator(migration)) {
    if (!e.is_regular_file() || e.path() == scelle) continue;
    EXPECT_EQ(kvt_test::lire_fichier(e.path()).find("Tr3s-S3cret!"), std::string::npos) << e.path();
  }
  EXPECT_FALSE(fs::exists(export_csv));
  // The erased export reads back as zeros through the link, at its former size.
  EXPECT_EQ(kvt_test::lire_fichier(env.d / "temoin.csv"), std::string(csv.size(), '\0'));

  // Restored into a new home: the facture, and no clear copy of the passwords anywhere in it.
  auto manifeste = lire_manifeste(migration);
  ASSERT_TRUE(manifeste.ok()) << manifeste.texte_erreur();
  std::vector<std::string> ids;
  for (const auto& e : manifeste->elements) ids.push_back(e.id);
  const fs::path maison = env.d / "maison";
  fs::create_directories(maison);
  Progression p;
  // Restores with the app's own protection code, which the sealed export needs in order to open.
  auto bilan = restaurer_vers_linux(migration, *manifeste, ids, maison, app.code_protection, p);
  ASSERT_TRUE(bilan.has_value());
  ASSERT_EQ(bilan->mots_de_passe.size(), 1u) << "the sealed export opens on the new PC";
  bool facture = false;
  // Walks the whole new home: the invoice must be found and no file may hold the password in
  // clear.
  for (const auto& e : fs::recursive_directory_iterator(maison)) {
    if (!e.is_regular_file()) continue;
    facture = facture || e.path().filename() == "facture.pdf";
    EXPECT_EQ(kvt_test::lire_fichier(e.path()).find("Tr3s-S3cret!"), std::string::npos) << e.path();
  }
  EXPECT_TRUE(facture);
  // The restored password files are erased afterwards, their results ignored.
  for (const auto& f : bilan->mots_de_passe) (void)effacer_fichier_secret(f.chemin);
}
