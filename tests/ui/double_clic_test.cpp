// A double-click in the window, headless: its second click acts only where the first one did. A card or a
// button that leads to another screen, double-clicked, leaves that screen's widgets under the pointer as
// they were; a double-click that stays on its screen still clicks twice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nettoyeur/categorie.h"
#include "outils_ecrans.h"
#include "ui/theme.h"

using kvt_test::trames_jusqu_a;

namespace {

// Cleaning categories that are not ticked beforehand (cookies, history: the person's own data).
std::vector<CategorieNettoyage> categories_non_cochees(const std::filesystem::path& dossier) {
  std::vector<CategorieNettoyage> r;
  for (int i = 0; i < 12; ++i) {
    auto c = nouvelle_categorie("c" + std::to_string(i), "Navigateur", "Cookies " + std::to_string(i), false);
    c.emplacements = {EmplacementDossier{dossier, std::nullopt, 0, true}};
    r.push_back(std::move(c));
  }
  return r;
}

bool dans(const TraceWidget& w, ImVec2 p) { return p.x > w.min.x && p.x < w.max.x && p.y > w.min.y && p.y < w.max.y; }

}  // namespace

TEST(DoubleClic, LeSecondClicNAgitPasSurLEcranSuivant) {
  struct Cas {
    const char* carte;   // the home card double-clicked
    const char* cible;   // the widget of the next screen under the pointer
    GenreTrace genre;
    Ecran ecran;         // the screen the card leads to
    std::function<bool(const AppMigration&)> intact;  // nothing the target does has happened
  };
  const Cas cas[] = {
      {"Ancien PC vers nouveau PC", "Cookies 2", GenreTrace::Case, Ecran::Nettoyage,
       [](const AppMigration& a) {
         for (bool c : a.coches_nettoyage)
           if (c) return false;
         return true;
       }},
      {"Restaurer sur ce PC Linux", "Choisir le dossier…", GenreTrace::Bouton, Ecran::SourceRestauration,
       [](const AppMigration& a) { return !a.dialogue_chemin.has_value(); }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.carte);
    kvt_test::EnvironnementFenetre env;
    kvt_test::FauxProgrammes faux;
    BancEssai banc;
    AppMigration& app = *banc.app;
    app.source_categories = [&] { return categories_non_cochees(env.d / "caches"); };
    banc.trame();
    // Where the target lies, seen by a first visit.
    ASSERT_TRUE(banc.cliquer(c.carte, GenreTrace::Carte));
    banc.trame();
    const TraceWidget* cible = banc.trouver(c.cible, c.genre);
    ASSERT_NE(cible, nullptr);
    const ImVec2 point = cible->centre();
    ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Navigation));
    banc.trame();
    const TraceWidget* carte = banc.trouver(c.carte, GenreTrace::Carte);
    ASSERT_NE(carte, nullptr);
    ASSERT_TRUE(dans(*carte, point)) << "the target lies under the card";

    banc.cliquer_en(point);
    ASSERT_EQ(app.ecran, c.ecran);
    banc.cliquer_en(point);
    banc.trames(2);
    EXPECT_EQ(app.ecran, c.ecran);
    EXPECT_TRUE(c.intact(app));
    // A click of its own afterwards still reaches it.
    banc.trames(30);
    ASSERT_TRUE(banc.cliquer(c.cible, c.genre));
    EXPECT_FALSE(c.intact(app));
    // The dialog's worker does not outlive the case: it has answered (nothing chosen).
    ASSERT_TRUE(trames_jusqu_a(banc, [&] { return !app.dialogue_chemin.has_value(); }));
  }
}

TEST(DoubleClic, SurLeMemeEcranLesDeuxClicsComptent) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  banc.trame();
  const std::uint8_t depart = app.theme;
  const TraceWidget* bouton = banc.trouver(bouton_theme(app.theme).texte, GenreTrace::Navigation);
  ASSERT_NE(bouton, nullptr);
  const ImVec2 point = bouton->centre();
  banc.cliquer_en(point);
  banc.cliquer_en(point);
  EXPECT_EQ(app.theme, theme_suivant(theme_suivant(depart)));
}
