// The window changes its view while its workers run: a capture cancelled in its first frame then the way
// home and a second capture, the cleaning analysis and the element measure left and taken up again and
// again, the window closed while they run. Each run's outcome belongs to that run, and the window never waits
// for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "nettoyeur/categorie.h"
#include "nettoyeur/garde.h"
#include "nettoyeur/moteur.h"
#include "outils_ecrans.h"
#include "ui/actions.h"
#include "ui/ecrans/flux.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

namespace {

// From the home screen to the destination step, the cleaning skipped, every size measured.
void jusqu_a_la_destination(BancEssai& banc) {
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Passer cette étape", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    const TraceWidget* c = banc.trouver("Continuer", GenreTrace::Bouton);
    return c && c->actif;
  }));
  ASSERT_TRUE(banc.cliquer("Continuer", GenreTrace::Bouton));
  ASSERT_EQ(banc.app->ecran, Ecran::Destination);
}

// Two cleaning categories of 100 bytes each under `d`/caches.
std::vector<CategorieNettoyage> categories_essai(const fs::path& d) {
  std::vector<CategorieNettoyage> r;
  for (const char* n : {"a", "b"}) {
    auto c = nouvelle_categorie(n, "Essai", std::string("Caches ") + n, false);
    c.emplacements = {EmplacementDossier{d / "caches" / n, std::nullopt, 0, true}};
    r.push_back(std::move(c));
  }
  return r;
}

// The system's context with a guard never destroyed: the test program's end runs no destructor under the
// analyses left behind.
ContexteNettoyage contexte_sans_garde() {
  static const GardeNettoyage* const aucune = new GardeNettoyage{};
  ContexteNettoyage c = contexte_systeme();
  c.garde = aucune;
  return c;
}

// A profile of 3,000 files of 2 bytes in Documents (besides the window environment's), and the caches.
void remplir(const fs::path& d) {
  for (int i = 0; i < 3000; ++i)
    kvt_test::ecrire_fichier(d / "profil/Documents/beaucoup" / std::to_string(i / 100) / std::to_string(i), "ab");
  for (const char* n : {"a", "b"}) kvt_test::ecrire_fichier(d / "caches" / n / "f", std::string(100, 'c'));
}

}  // namespace

TEST(TravauxConcurrents, CaptureAnnuleeAussitotPuisAccueilPuisUneAutre) {
  kvt_test::EnvironnementFenetre env;
  for (int i = 0; i < 200; ++i)
    kvt_test::ecrire_fichier(env.d / "profil/Documents/lot" / std::to_string(i), std::string(2000, 'x'));
  const fs::path destination = env.d / "disque";
  fs::create_directories(destination);
  BancEssai banc;
  AppMigration& app = *banc.app;
  app.source_categories = [] { return std::vector<CategorieNettoyage>{}; };
  app.dossier_destination = destination.string();

  jusqu_a_la_destination(banc);
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton));
  ASSERT_EQ(app.ecran, Ecran::Progression);
  // "Annuler" in the first frame it is drawn, then the way home asked for at once, every frame until the
  // end of the job shows.
  banc.trame();
  (void)banc.cliquer("Annuler", GenreTrace::Bouton);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    if (app.ecran != Ecran::Progression) return true;
    EXPECT_FALSE(revenir_accueil(app)) << "no way home while the job runs";
    return false;
  })) << int(app.ecran);
  ASSERT_EQ(app.ecran, Ecran::FinCapture) << "the end of the capture is shown, not skipped";
  ASSERT_TRUE(app.issue_capture.has_value());
  if (app.issue_capture->index() == 1) {
    EXPECT_EQ(std::get<1>(*app.issue_capture), "Transfert annulé.");
  }

  // A second capture of the same profile: its own outcome, a whole migration folder.
  ASSERT_TRUE(revenir_accueil(app));
  app.issue_capture.reset();
  jusqu_a_la_destination(banc);
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Démarrer la capture", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; })) << int(app.ecran);
  ASSERT_TRUE(app.issue_capture.has_value());
  ASSERT_EQ(app.issue_capture->index(), 0u) << std::get<1>(*app.issue_capture);
  ASSERT_TRUE(app.dossier_capture.has_value());
  EXPECT_TRUE(fs::exists(*app.dossier_capture / "manifest.json"));
  std::size_t copies = 0;
  for (const auto& f : fs::directory_iterator(*app.dossier_capture / "fichiers/Documents/lot")) {
    EXPECT_EQ(kvt_test::lire_fichier(f.path()), std::string(2000, 'x')) << f.path();
    ++copies;
  }
  EXPECT_EQ(copies, 200u);
}

TEST(TravauxConcurrents, AnalyseEtMesureQuitteesEtReprisesSansCesse) {
  kvt_test::EnvironnementFenetre env;
  remplir(env.d.chemin);
  BancEssai banc;
  AppMigration& app = *banc.app;
  app.source_categories = [d = env.d.chemin] { return categories_essai(d); };
  app.contexte_nettoyage = contexte_sans_garde;
  banc.trame();
  // Each step left in the frame after it was reached, a dozen times over.
  for (int tour = 0; tour < 12; ++tour) {
    ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
    banc.trame();
    if (tour % 2 == 1) {
      ASSERT_TRUE(banc.cliquer("Passer cette étape", GenreTrace::Bouton));
    }
    ASSERT_TRUE(revenir_accueil(app));
    banc.trame();
  }
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.analyse_terminee->load(); }));
  const auto analyse = app.mesures_nettoyage->lire();
  ASSERT_EQ(analyse.size(), 2u);
  for (const auto& [mesuree, octets] : analyse) {
    EXPECT_TRUE(mesuree);
    EXPECT_EQ(octets, 100u);
  }
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Passer cette étape", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    const TraceWidget* c = banc.trouver("Continuer", GenreTrace::Bouton);
    return c && c->actif;
  }));
  const auto mesures = app.mesures_elements->lire();
  ASSERT_EQ(mesures.size(), app.elements.size());
  const auto docs = std::find_if(app.elements.begin(), app.elements.end(),
                                 [](const Element& e) { return e.id == "fichiers.Documents"; });
  ASSERT_NE(docs, app.elements.end());
  const auto& m = mesures[static_cast<std::size_t>(docs - app.elements.begin())];
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->first, 3000u * 2 + 3000 + 2000);
  EXPECT_EQ(m->second, 3002u);
}

// The window closed while the cleaning analysis and the element measure run: the state goes at once, and
// each job ends on its own records.
TEST(TravauxConcurrents, FenetreFermeePendantLAnalyseEtLaMesure) {
  kvt_test::EnvironnementFenetre env;
  remplir(env.d.chemin);
  BancEssai banc;
  banc.app->source_categories = [d = env.d.chemin] { return categories_essai(d); };
  banc.app->contexte_nettoyage = contexte_sans_garde;
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Passer cette étape", GenreTrace::Bouton));
  const auto analyse = banc.app->analyse_terminee;
  const auto mesures = banc.app->mesures_elements;
  EXPECT_FALSE(banc.trame([](ContexteTrame& t) { t.fermeture_demandee = true; }).garder_ouverte);
  banc.app.reset();

  EXPECT_TRUE(kvt_test::attendre_que([&] {
    const auto t = mesures->lire();
    return analyse->load() && std::all_of(t.begin(), t.end(), [](const auto& m) { return m.has_value(); });
  }));
}
