// The window moved to a display of another scale: the fonts, the style and the icons are rebuilt for it
// between two frames (driven through the test seam as the shell drives it).
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "outils_ecrans.h"
#include "ui/polices.h"

namespace {

// The pixel size of the icon textures that the last frame could have drawn at `points` points.
bool icone_cuite(const AppMigration& app, std::uint32_t pixels) {
  for (const auto& [cle, texture] : app.cache_icones.textures)
    if (cle.pixels == pixels) return true;
  return false;
}

}  // namespace

TEST(Echelle, ChangementDEcranReconstruitPolicesStyleEtIcones) {
  kvt_test::EnvironnementFenetre env;
  BancEssai banc(ImVec2(2600, 1800), 1.0f);
  struct Cas {
    float echelle;
    std::uint32_t icone_18;  // pixels of an 18-point icon: at least 2 pixels per point
  };
  const Cas cas[] = {{2.0f, 36}, {2.5f, 45}, {1.0f, 36}, {3.0f, 54}};
  banc.trames(2);
  for (const auto& c : cas) {
    banc.changer_echelle(c.echelle);
    banc.trames(2);
    const Polices& p = polices_courantes();
    EXPECT_FLOAT_EQ(p.echelle, c.echelle);
    EXPECT_FLOAT_EQ(p.police(Famille::Texte, 14)->FontSize, 14 * c.echelle);
    EXPECT_FLOAT_EQ(p.police(Famille::Gras, 26)->FontSize, 26 * c.echelle);
    EXPECT_EQ(ImGui::GetIO().FontDefault, p.police(Famille::Texte, 14));
    EXPECT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
    // The glyphs are there at the new size.
    EXPECT_NE(p.police(Famille::Texte, 14)->FindGlyphNoFallback(0x00E9), nullptr);
    EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.x, 8 * c.echelle);
    // The side bar's rows and the home cards' buttons at the new size.
    const TraceWidget* accueil = banc.trouver("Accueil", GenreTrace::Navigation);
    ASSERT_NE(accueil, nullptr);
    EXPECT_FLOAT_EQ(accueil->max.y - accueil->min.y, 38 * c.echelle);
    const TraceWidget* commencer = banc.trouver("Commencer", GenreTrace::Bouton);
    ASSERT_NE(commencer, nullptr);
    EXPECT_GE(commencer->max.y - commencer->min.y, 36 * c.echelle - 0.5f);
    EXPECT_TRUE(icone_cuite(*banc.app, c.icone_18)) << c.echelle;
    EXPECT_TRUE(banc.montre("Que veux-tu faire sur cet ordinateur ?"));
  }
}
