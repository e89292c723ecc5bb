// The widgets alone, drawn headless with fed mouse and keyboard input.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/support.h"
#include "ui/banc_essai.h"
#include "ui/widgets.h"

namespace {

struct EnvironnementWidgets {
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg{"XDG_CONFIG_HOME", d.chemin.string()};
  kvt_test::VariableTemporaire capture{"KVT_CAPTURE", std::nullopt};
  kvt_test::VariableTemporaire page{"KVT_CAPTURE_PAGE", std::nullopt};
};

}  // namespace

TEST(Widgets, CaseACocher) {
  EnvironnementWidgets env;
  BancEssai banc;
  const Palette& p = palette_claire();
  struct Cas {
    bool actif;
    bool avant;
    bool apres;
  };
  const Cas cas[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, true}};
  for (const auto& c : cas) {
    bool valeur = c.avant;
    int changements = 0;
    auto dessin = [&] { changements += case_a_cocher(p, valeur, "Documents", c.actif).change; };
    banc.dessiner(dessin);
    const TraceWidget* t = banc.trouver("Documents", GenreTrace::Case);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->coche, c.avant);
    EXPECT_EQ(t->actif, c.actif);
    banc.cliquer_dans(dessin, t->centre());
    EXPECT_EQ(valeur, c.apres) << c.actif << c.avant;
    EXPECT_EQ(changements, c.actif ? 1 : 0);
  }
}

TEST(Widgets, LibelleTropLongCoupe) {
  EnvironnementWidgets env;
  BancEssai banc(ImVec2(400, 300));
  bool valeur = false;
  const std::string long_libelle(400, 'm');
  banc.dessiner([&] { case_a_cocher(palette_claire(), valeur, long_libelle, true); });
  const TraceWidget* t = banc.trouver(long_libelle, GenreTrace::Case);
  ASSERT_NE(t, nullptr);
  EXPECT_LE(t->max.x, 400) << "the row keeps to the available width";
  EXPECT_EQ(t->libelle, long_libelle) << "the whole label is kept for the tooltip";
}

TEST(Widgets, BoutonsActifsEtInactifs) {
  EnvironnementWidgets env;
  BancEssai banc;
  const Palette& p = palette_claire();
  int clics_principal = 0, clics_inactif = 0, clics_navigation = 0;
  auto dessin = [&] {
    clics_principal += bouton_icone(p, banc.app->cache_icones, "fleche", "Commencer", true, true).clique;
    clics_inactif += bouton_icone(p, banc.app->cache_icones, "fleche", "Plus tard", true, false).clique;
    clics_navigation += bouton_navigation(p, banc.app->cache_icones, "maison", "Accueil", true).clique;
  };
  banc.dessiner(dessin);
  const TraceWidget* principal = banc.trouver("Commencer", GenreTrace::Bouton);
  const TraceWidget* inactif = banc.trouver("Plus tard", GenreTrace::Bouton);
  const TraceWidget* navigation = banc.trouver("Accueil", GenreTrace::Navigation);
  ASSERT_TRUE(principal && inactif && navigation);
  EXPECT_GE(principal->max.y - principal->min.y, 36.0f);
  EXPECT_FALSE(inactif->actif);
  EXPECT_TRUE(navigation->coche);
  EXPECT_FLOAT_EQ(navigation->max.y - navigation->min.y, 38.0f);
  const ImVec2 p_principal = principal->centre(), p_inactif = inactif->centre(), p_navigation = navigation->centre();
  banc.cliquer_dans(dessin, p_principal);
  banc.cliquer_dans(dessin, p_inactif);
  banc.cliquer_dans(dessin, p_navigation);
  EXPECT_EQ(clics_principal, 1);
  EXPECT_EQ(clics_inactif, 0);
  EXPECT_EQ(clics_navigation, 1);
  // The icons come from the cache: the white arrow of the filled button, the faint one of the disabled.
  EXPECT_EQ(banc.app->cache_icones.textures.count(cle_icone("fleche", blanc, 18, 1, 1.8f)), 1u);
}

TEST(Widgets, CadreArrondi) {
  EnvironnementWidgets env;
  BancEssai banc;
  const Palette& p = palette_claire();
  std::string code;
  std::string fige = "1234";
  auto dessin = [&] {
    cadre_arrondi(p, code, 110, true, true, "000000");
    cadre_arrondi(p, fige, 110, true, false, "");
  };
  banc.dessiner(dessin);
  const TraceWidget* champ = banc.trouver("000000", GenreTrace::Champ);  // the hint while empty
  ASSERT_NE(champ, nullptr);
  EXPECT_FLOAT_EQ(champ->max.x - champ->min.x, 110 + 16);
  banc.cliquer_dans(dessin, champ->centre());
  banc.taper(dessin, "12 34{}%s");
  banc.dessiner(dessin);
  EXPECT_EQ(code, "12 34{}%s");
  EXPECT_NE(banc.trouver("12 34{}%s", GenreTrace::Champ), nullptr);

  // A disabled field takes no keyboard.
  const TraceWidget* inactif = banc.trouver("1234", GenreTrace::Champ);
  ASSERT_NE(inactif, nullptr);
  EXPECT_FALSE(inactif->actif);
  banc.cliquer_dans(dessin, inactif->centre());
  banc.taper(dessin, "9");
  EXPECT_EQ(fige, "1234");
}

TEST(Widgets, TexteExterieurJamaisUnFormat) {
  EnvironnementWidgets env;
  BancEssai banc;
  const std::string dehors = "C:\\Users\\%s%n%d {} ##id ###x";
  banc.dessiner([&] {
    texte(dehors);
    texte_enroule(dehors, palette_claire()[TexteSecondaire]);
    ligne_etiquette_largeur(dehors, palette_claire()[TexteFaible]);
  });
  EXPECT_EQ(banc.textes(), (std::vector<std::string>{dehors, dehors, dehors}));
  for (const auto& e : banc.journal.elements) EXPECT_GT(e.max.x - e.min.x, mesurer_texte("C:\\Users\\%s%n%d").x);
}

TEST(Widgets, EspacesInsecablesAvantLesSignesDoubles) {
  const std::string nb = "\u00A0";
  const std::pair<std::string, std::string> cas[] = {
      {"HTML ; Chrome : Favoris", "HTML" + nb + "; Chrome" + nb + ": Favoris"},
      {"Vraiment ? Oui !", "Vraiment" + nb + "? Oui" + nb + "!"},
      {"le dossier « Migration_… » créé", "le dossier «" + nb + "Migration_…" + nb + "» créé"},
      {"a b  c", "a b  c"},
      {"fin ", "fin "},
      {"", ""},
      {"Écriture impossible (/x) :", "Écriture impossible (/x)" + nb + ":"},
  };
  for (const auto& [entree, attendu] : cas) EXPECT_EQ(espaces_insecables(entree), attendu) << entree;
}
