// Icons from the coverage masks drawn at build time (the Windows program, which has no SVG renderer):
// a mask reduced to the size asked for by area averaging, painted in the icon's colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ui/image.h"
#include "ui/palette.h"

// One mask of the embedded blob: a PNG of cote_masque_icone pixels whose alpha is the coverage.
struct MasqueIcone {
  std::string_view nom;
  unsigned trait_x10 = 0;
  std::size_t debut = 0;
  std::size_t taille = 0;
};
std::span<const MasqueIcone> masques_icones();
std::span<const unsigned char> octets_masques_icones();

// A square of `source` x `source` coverage values reduced to `cible` x `cible`, each value the mean of the
// area it covers (fractions of source pixels counted by their part; above `source`, each source pixel is
// repeated over what it covers).
std::vector<float> reduire_couverture(std::span<const unsigned char> couverture, std::uint32_t source,
                                      std::uint32_t cible);

// The icon drawn from its mask of the nearest stroke width, straight alpha, colour bytes 0 where nothing is
// drawn (as librsvg leaves them). A name without a mask gives a transparent square; so does a size of 0 or
// above 1024 (then 1 x 1), as with librsvg.
ImageRgba rendre_icone_masques(std::string_view nom, Couleur couleur, std::uint32_t pixels, float trait);
