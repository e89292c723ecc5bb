/*
 * Turns an icon name, colour, size and stroke width into its SVG document and its cache key, and
 * serves textures from CacheIcones: the first request for a key rasterises the icon through
 * rendre_icone and uploads it with the cache's loader, and later requests reuse the stored
 * texture.
 */
#include "ui/icones.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

std::string couleur_svg(Couleur c) { return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b); }

std::string document_svg(std::string_view nom, Couleur couleur, float trait) {
  return document_icone(nom, couleur_svg(couleur), trait);
}

std::uint32_t pixels_icone(float points, float pixels_par_point) {
  // The density is at least 2, so icons stay sharp when scaled: 16 points at 1 pixel per point
  // give 32 pixels, and at 2.5 they give 40.
  const double p = std::round(double(points) * std::max(double(pixels_par_point), 2.0));
  // The negated test also sends NaN to 1.
  if (!(p >= 1.0)) return 1;
  if (p >= double(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(p);
}

CleIcone cle_icone(std::string_view nom, Couleur couleur, float points, float pixels_par_point, float trait) {
  // In single precision, as the width is given: 1.8 x 10 is 18, not 17.99...
  const double dixiemes = std::floor(double(trait * 10.0f));
  std::uint32_t trait_x10 = 0;
  // Negative or NaN widths leave 0, and huge ones saturate.
  if (dixiemes >= double(std::numeric_limits<std::uint32_t>::max()))
    trait_x10 = std::numeric_limits<std::uint32_t>::max();
  else if (dixiemes > 0)
    trait_x10 = static_cast<std::uint32_t>(dixiemes);
  return {std::string(nom), rgba32(couleur), pixels_icone(points, pixels_par_point), trait_x10};
}

IdTexture icone_svg(CacheIcones& cache, std::string_view nom, Couleur couleur, float points, float trait) {
  CleIcone cle = cle_icone(nom, couleur, points, cache.pixels_par_point, trait);
  // Without a loader, a default texture value is stored and returned from then on.
  if (auto it = cache.textures.find(cle); it != cache.textures.end()) return it->second;
  const std::uint32_t pixels = cle.pixels;
  IdTexture texture{};
  if (cache.charger) texture = cache.charger(rendre_icone(nom, couleur, pixels, trait));
  cache.textures.emplace(std::move(cle), texture);
  return texture;
}
