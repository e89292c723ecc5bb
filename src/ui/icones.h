// The 29 line icons of the interface (SVG bodies on a 24 x 24 grid), rasterised once per name, colour,
// pixel size and stroke width into textures kept for the life of the window.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "ui/fenetre_app.h"
#include "ui/jeu_icones.h"
#include "ui/palette.h"

// "#rrggbb" (alpha not used).
std::string couleur_svg(Couleur couleur);
// The whole SVG document of an icon in that colour and stroke width.
std::string document_svg(std::string_view nom, Couleur couleur, float trait);

// Pixels of an icon of `points` points: points x max(pixels per point, 2), rounded, at least 1.
std::uint32_t pixels_icone(float points, float pixels_par_point);

struct CleIcone {
  std::string nom;
  std::uint32_t couleur = 0;  // rgba32
  std::uint32_t pixels = 0;
  std::uint32_t trait_x10 = 0;  // stroke width x 10, truncated
  auto operator<=>(const CleIcone&) const = default;
};
CleIcone cle_icone(std::string_view nom, Couleur couleur, float points, float pixels_par_point, float trait);

// The document drawn by librsvg on a transparent square of `pixels` pixels, straight alpha (the Linux
// program). A document that does not parse gives a transparent square; so does a size no canvas can take
// (then 1 x 1).
ImageRgba rendre_svg(std::string_view document, std::uint32_t pixels);

// The icon drawn on a transparent square of `pixels` pixels, straight alpha: by librsvg on Linux, from the
// masks drawn by librsvg at build time on Windows. A name not in the set gives a transparent square.
ImageRgba rendre_icone(std::string_view nom, Couleur couleur, std::uint32_t pixels, float trait);

// The textures of the icons; the loader and the scale come from the window.
struct CacheIcones {
  std::map<CleIcone, IdTexture> textures;
  ChargeurTexture charger;
  float pixels_par_point = 1.0f;
};

// The icon's texture, drawn by the caller at `points` x `points` points.
IdTexture icone_svg(CacheIcones& cache, std::string_view nom, Couleur couleur, float points, float trait);
