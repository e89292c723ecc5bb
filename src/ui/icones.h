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
#include "ui/palette.h"

struct Icone {
  std::string_view nom;
  std::string_view corps;  // SVG elements; filled details carry fill="currentColor"
};
std::span<const Icone> jeu_icones();
// The body of the icon; empty for a name that is not in the set.
std::string_view corps_icone(std::string_view nom);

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

// The document drawn on a transparent square of `pixels` pixels, straight alpha. A document that does not
// parse gives a transparent square; so does a size no canvas can take (then 1 x 1).
ImageRgba rendre_svg(std::string_view document, std::uint32_t pixels);

// The textures of the icons; the loader and the scale come from the window.
struct CacheIcones {
  std::map<CleIcone, IdTexture> textures;
  ChargeurTexture charger;
  float pixels_par_point = 1.0f;
};

// The icon's texture, drawn by the caller at `points` x `points` points.
IdTexture icone_svg(CacheIcones& cache, std::string_view nom, Couleur couleur, float points, float trait);
