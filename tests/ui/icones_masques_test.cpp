// The icons of the Windows program (masks drawn at build time, reduced and painted) against librsvg's
// drawing of the same document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "ui/icones.h"
#include "ui/icones_masques.h"

namespace {

const Couleur azur = depuis_hex(0x1F6FD1);

struct Ecart {
  double relatif = 0;  // sum of |alpha differences| over the sum of librsvg's alpha
  int maximum = 0;
};

Ecart ecart_alpha(const ImageRgba& a, const ImageRgba& b) {
  Ecart e;
  double somme = 0, total = 0;
  for (std::size_t i = 3; i < a.pixels.size() && i < b.pixels.size(); i += 4) {
    const int d = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    somme += d;
    total += b.pixels[i];
    e.maximum = std::max(e.maximum, d);
  }
  e.relatif = total > 0 ? somme / total : (somme > 0 ? 1 : 0);
  return e;
}

}  // namespace

TEST(IconesMasques, ReductionParMoyenneDesSurfaces) {
  struct Cas {
    std::vector<unsigned char> source;
    std::uint32_t cote_source;
    std::uint32_t cible;
    std::vector<float> attendu;
  };
  const Cas cas[] = {
      {{0, 100, 200, 255}, 2, 1, {138.75f}},
      {{90, 90, 90, 90, 90, 90, 90, 90, 90}, 3, 2, {90, 90, 90, 90}},
      // 3 -> 2: each target pixel takes one source pixel whole and half of the middle one.
      {{30, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 2, {30 / 2.25f, 0, 0, 0}},
      {{255, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 2, {113.333f, 0, 0, 0}},
      // Enlarged: each source pixel repeated over what it covers.
      {{10, 20, 30, 40}, 2, 4, {10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}},
      {{7}, 1, 1, {7}},
  };
  for (const auto& c : cas) {
    const std::vector<float> r = reduire_couverture(c.source, c.cote_source, c.cible);
    ASSERT_EQ(r.size(), c.attendu.size()) << c.cote_source << " -> " << c.cible;
    for (std::size_t i = 0; i < r.size(); ++i)
      EXPECT_NEAR(r[i], c.attendu[i], 1e-3) << c.cote_source << " -> " << c.cible << " [" << i << "]";
  }
  // A source of the wrong size gives zeros.
  EXPECT_EQ(reduire_couverture(std::vector<unsigned char>{1, 2, 3}, 2, 1), std::vector<float>{0});
}

TEST(IconesMasques, UnMasqueParIconeEtParTrait) {
  std::set<std::pair<std::string_view, unsigned>> vus;
  for (const auto& m : masques_icones()) {
    EXPECT_TRUE(vus.emplace(m.nom, m.trait_x10).second) << m.nom << " " << m.trait_x10;
    EXPECT_LE(m.debut + m.taille, octets_masques_icones().size()) << m.nom;
  }
  for (const auto& i : jeu_icones())
    for (unsigned t : traits_icones_x10) EXPECT_TRUE(vus.count({i.nom, t})) << i.nom << " " << t;
  EXPECT_EQ(vus.size(), jeu_icones().size() * std::size(traits_icones_x10));
}

// Every icon at the sizes and strokes the screens use, at 1 to 3 pixels per point: the same shape as
// librsvg draws. The two differ by a few per cent of the drawn coverage, on edge pixels and where a filled
// detail meets a stroke (librsvg lays one over the other); an icon moved by one pixel differs by twice that.
// One test per number of pixels per point (tenths), run side by side: together they are long.
class IconesMasquesEchelle : public testing::TestWithParam<int> {};

TEST_P(IconesMasquesEchelle, CommeLibrsvgAuxTaillesDesEcrans) {
  struct Usage {
    float points;
    float trait;
  };
  const Usage usages[] = {{16, 1.8f}, {18, 1.8f}, {18, 1.7f}, {22, 1.7f}, {34, 1.7f}, {34, 1.8f}, {36, 1.6f},
                          {44, 1.6f}};
  const float ppp = static_cast<float>(GetParam()) / 10;
  for (const auto& i : jeu_icones())
    for (const auto& u : usages) {
      const std::uint32_t pixels = pixels_icone(u.points, ppp);
      const ImageRgba masque = rendre_icone_masques(i.nom, azur, pixels, u.trait);
      const ImageRgba svg = rendre_svg(document_svg(i.nom, azur, u.trait), pixels);
      ASSERT_EQ(masque.largeur, pixels);
      ASSERT_EQ(masque.hauteur, pixels);
      const Ecart e = ecart_alpha(masque, svg);
      EXPECT_LT(e.relatif, 0.04) << i.nom << " " << u.points << " pt x " << ppp << ", trait " << u.trait;
      EXPECT_LE(e.maximum, 100) << i.nom << " " << u.points << " pt x " << ppp << ", trait " << u.trait;
    }
}

INSTANTIATE_TEST_SUITE_P(IconesMasques, IconesMasquesEchelle, testing::Values(10, 25, 30),
                         [](const testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

TEST(IconesMasques, CouleurEtTransparence) {
  const ImageRgba im = rendre_icone_masques("info", Couleur{0xAB, 0x01, 0xFF, 0x10}, 36, 1.8f);
  std::size_t dessines = 0;
  for (std::size_t i = 0; i < im.pixels.size(); i += 4) {
    if (im.pixels[i + 3] == 0) {
      EXPECT_EQ(im.pixels[i] | im.pixels[i + 1] | im.pixels[i + 2], 0) << "pixel " << i / 4;
      continue;
    }
    ++dessines;
    EXPECT_EQ(im.pixels[i], 0xAB);
    EXPECT_EQ(im.pixels[i + 1], 0x01);
    EXPECT_EQ(im.pixels[i + 2], 0xFF);
  }
  EXPECT_GT(dessines, 100u);
  // The filled dot of the "i" (centre 12, 7.8 of the grid) is opaque.
  const std::size_t point = (std::size_t(7.8 * 1.5) * 36 + 18) * 4;
  EXPECT_EQ(im.pixels[point + 3], 255);
}

TEST(IconesMasques, CasLimites) {
  struct Cas {
    std::string nom;
    std::uint32_t pixels;
    std::uint32_t cote;
  };
  const Cas cas[] = {{"inconnue", 36, 36}, {"ok", 0, 1}, {"ok", 1025, 1}, {"", 20, 20}};
  for (const auto& c : cas) {
    const ImageRgba im = rendre_icone_masques(c.nom, azur, c.pixels, 1.8f);
    ASSERT_EQ(im.largeur, c.cote) << c.nom << " " << c.pixels;
    ASSERT_EQ(im.hauteur, c.cote) << c.nom << " " << c.pixels;
    for (unsigned char o : im.pixels) ASSERT_EQ(o, 0) << c.nom << " " << c.pixels;
  }
  // A stroke width without a mask takes the nearest: 1.9 draws as 1.8, 1.0 as 1.6.
  EXPECT_EQ(rendre_icone_masques("ok", azur, 36, 1.9f).pixels, rendre_icone_masques("ok", azur, 36, 1.8f).pixels);
  EXPECT_EQ(rendre_icone_masques("ok", azur, 36, 1.0f).pixels, rendre_icone_masques("ok", azur, 36, 1.6f).pixels);
  EXPECT_NE(rendre_icone_masques("ok", azur, 36, 1.6f).pixels, rendre_icone_masques("ok", azur, 36, 1.8f).pixels);
  // Larger than the masks: still the icon's square, drawn.
  const ImageRgba grand = rendre_icone_masques("plus", azur, 800, 1.8f);
  ASSERT_EQ(grand.largeur, 800u);
  EXPECT_EQ(grand.pixels[(400 * 800 + 400) * 4 + 3], 255);
}
