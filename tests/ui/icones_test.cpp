/*
 * Checks the icon set and how an icon becomes a texture. It covers the 29 named icons, each with a
 * non-empty body, and the SVG document written for an icon in a given colour and stroke width. It
 * also covers the pixel size derived from points and pixels per point, the cache key, rendering
 * through rendre_svg with straight alpha, and a cache that calls its loader once per distinct key.
 * Each test stands alone; the cache test counts loads through a lambda that hands out increasing
 * fake texture ids.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/icones.h"

namespace {

const Couleur bleu = depuis_hex(0x1F6FD1);

// Pixel (x, y) of an RGBA image.
const unsigned char* pixel(const ImageRgba& im, std::uint32_t x, std::uint32_t y) {
  // Rows are largeur pixels of 4 bytes each, so the offset is (y * largeur + x) * 4; nothing
  // checks the bounds, so callers keep x and y inside the image.
  return im.pixels.data() + (std::size_t(y) * im.largeur + x) * 4;
}

}  // namespace

TEST(Icones, JeuDeVingtNeuf) {
  std::set<std::string_view> noms;
  for (const auto& i : jeu_icones()) {
    noms.insert(i.nom);
    EXPECT_FALSE(i.corps.empty()) << i.nom;
  }
  // Collecting into a set means a duplicated name would show up as fewer than 29.
  EXPECT_EQ(noms.size(), 29u);
  for (const char* nom : {"ok", "auto", "lune", "soleil", "maison", "info", "fleche", "ecrans", "formatage",
                          "recevoir", "dossier_ouvrir", "cadenas", "erreur", "attention"})
    EXPECT_TRUE(noms.count(nom)) << nom;
  // A name outside the set gives an empty body rather than failing.
  EXPECT_TRUE(corps_icone("inconnue").empty());
}

TEST(Icones, DocumentSvg) {
  // The colour is written as lowercase hex without its alpha byte, and the body goes between the
  // svg attributes and the closing tag.
  EXPECT_EQ(document_svg("fleche", bleu, 1.8f),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#1f6fd1\" "
            "stroke-width=\"1.8\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
            "<path d=\"M5 12h14M13 6l6 6-6 6\"/></svg>");
  // Filled details take the icon's colour; the stroke width is written in its shortest form.
  const std::string info = document_svg("info", Couleur{0xAB, 0x01, 0xFF, 0x10}, 2.0f);
  EXPECT_NE(info.find("stroke=\"#ab01ff\" stroke-width=\"2\""), std::string::npos) << info;
  EXPECT_NE(info.find("<circle cx=\"12\" cy=\"7.8\" r=\".9\" fill=\"#ab01ff\"/>"), std::string::npos) << info;
  EXPECT_EQ(info.find("currentColor"), std::string::npos);
  // An unknown icon still gets the full svg wrapper, with nothing inside it.
  EXPECT_NE(document_svg("inconnue", bleu, 1.6f).find("stroke-width=\"1.6\" stroke-linecap=\"round\" "
                                                       "stroke-linejoin=\"round\"></svg>"),
            std::string::npos);
}

TEST(Icones, TailleEnPixelsEtCle) {
  struct Cas {
    float points;
    float ppp;
    std::uint32_t pixels;
  };
  // The size is not simply points times ppp: 18 pt at 1.5 gives 36, not 27, and 16 pt at 1.25
  // gives 32, not 20. Zero, negative and sub-pixel sizes give 1, and a huge size stops at the
  // largest 32-bit value.
  const Cas cas[] = {{18, 1, 36}, {18, 3, 54}, {18, 2, 36}, {18, 1.5f, 36}, {44, 1, 88},
                     {16, 1.25f, 32}, {0, 1, 1}, {-5, 1, 1}, {0.2f, 1, 1}, {1e30f, 1, 4294967295u}};
  for (const auto& c : cas) EXPECT_EQ(pixels_icone(c.points, c.ppp), c.pixels) << c.points << " " << c.ppp;

  const CleIcone a = cle_icone("ok", bleu, 18, 1, 1.8f);
  EXPECT_EQ(a.nom, "ok");
  // The key packs the colour as RGBA in one word, so 0x1F6FD1 from depuis_hex becomes 0x1F6FD1FF.
  EXPECT_EQ(a.couleur, 0x1F6FD1FFu);
  EXPECT_EQ(a.pixels, 36u);
  // The stroke width is kept in tenths, so 1.8 becomes 18.
  EXPECT_EQ(a.trait_x10, 18u);
  EXPECT_EQ(cle_icone("ok", bleu, 18, 1, 1.84f), a);  // both truncate to 18
  EXPECT_NE(cle_icone("ok", bleu, 18, 1, 1.9f), a);
  EXPECT_NE(cle_icone("ok", blanc, 18, 1, 1.8f), a);
  EXPECT_NE(cle_icone("ok", bleu, 20, 1, 1.8f), a);
}

TEST(Icones, RenduEnAlphaDroit) {
  // At 48 pixels each of the 24 grid units spans 2 pixels, so the dot at (12, 7.8) lands near (24,
  // 15.6) and pixel (24, 16) lies inside it.
  const ImageRgba im = rendre_svg(document_svg("info", bleu, 1.8f), 48);
  ASSERT_EQ(im.largeur, 48u);
  ASSERT_EQ(im.hauteur, 48u);
  // The filled dot of "info" at (12, 7.8) in a 24 grid: the icon's colour, opaque.
  const unsigned char* point = pixel(im, 24, 16);
  EXPECT_EQ(point[3], 255);
  EXPECT_EQ((std::vector<int>{point[0], point[1], point[2]}), (std::vector<int>{0x1F, 0x6F, 0xD1}));
  // Away from every stroke: transparent.
  EXPECT_EQ(pixel(im, 1, 1)[3], 0);
  EXPECT_EQ(pixel(im, 16, 30)[3], 0);
  // Every pixel that is partly covered keeps the colour itself (straight alpha), not a darker one; the
  // premultiplied bytes only hold it to within 255 / alpha.
  int partiels = 0;
  for (std::size_t i = 0; i < im.pixels.size(); i += 4) {
    const unsigned a = im.pixels[i + 3];
    // Faint pixels are skipped because the allowed error 255 / a grows large as alpha shrinks; at
    // alpha 64 the tolerance is about 5.
    if (a < 32 || a == 255) continue;
    ++partiels;
    const double ecart = 255.0 / a + 1;
    EXPECT_NEAR(im.pixels[i], 0x1F, ecart) << i << " alpha " << a;
    EXPECT_NEAR(im.pixels[i + 1], 0x6F, ecart) << i << " alpha " << a;
    EXPECT_NEAR(im.pixels[i + 2], 0xD1, ecart) << i << " alpha " << a;
  }
  // This makes sure the colour loop really checked some edge pixels.
  EXPECT_GT(partiels, 20);

  // A document that does not parse, and an unknown icon: transparent squares of the size.
  for (const ImageRgba& vide : {rendre_svg("<svg", 20), rendre_svg(document_svg("inconnue", bleu, 1.8f), 20)}) {
    ASSERT_EQ(vide.largeur, 20u);
    ASSERT_EQ(vide.pixels.size(), 20u * 20u * 4u);
    for (unsigned char o : vide.pixels) ASSERT_EQ(o, 0);
  }
}

TEST(Icones, CacheUneTextureParCle) {
  int chargements = 0;
  CacheIcones cache;
  cache.pixels_par_point = 1.0f;
  std::vector<std::uint32_t> tailles;
  // The loader runs only for a key not yet in the cache and returns 1, 2, 3… as fake texture ids.
  cache.charger = [&](const ImageRgba& im) {
    tailles.push_back(im.largeur);
    return reinterpret_cast<IdTexture>(static_cast<std::uintptr_t>(++chargements));
  };
  IdTexture a = icone_svg(cache, "ok", bleu, 18, 1.8f);
  EXPECT_EQ(icone_svg(cache, "ok", bleu, 18, 1.8f), a);
  EXPECT_EQ(icone_svg(cache, "ok", bleu, 18, 1.84f), a);
  EXPECT_NE(icone_svg(cache, "ok", blanc, 18, 1.8f), a);
  EXPECT_NE(icone_svg(cache, "ok", bleu, 22, 1.8f), a);
  // An unknown icon is still loaded and cached as its own texture.
  IdTexture inconnue = icone_svg(cache, "inconnue", bleu, 18, 1.8f);
  EXPECT_EQ(icone_svg(cache, "inconnue", bleu, 18, 1.8f), inconnue);
  EXPECT_EQ(chargements, 4);
  // At 1 pixel per point, 18 pt gives 36 pixels and 22 pt gives 44, in load order.
  EXPECT_EQ(tailles, (std::vector<std::uint32_t>{36, 36, 44, 36}));
  EXPECT_EQ(cache.textures.size(), 4u);
}
