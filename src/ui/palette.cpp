/*
 * Builds the light and the dark palettes at compile time from opaque 0xRRGGBB values, listed in
 * IndexPalette order.
 */
#include "ui/palette.h"

namespace {

// The value at position i fills role i. For example, 0x1F6FD1 at position 13 becomes the light
// Accent, with r 0x1F, g 0x6F, b 0xD1 and a 255.
constexpr Palette de_hex(const std::array<std::uint32_t, 21>& valeurs) {
  Palette p;
  for (std::size_t i = 0; i < valeurs.size(); ++i) p.couleurs[i] = depuis_hex(valeurs[i]);
  return p;
}

}  // namespace

const Palette& palette_claire() {
  // A static constexpr local is built at compile time and handed out by reference, with nothing
  // left to initialise at run time.
  static constexpr Palette p = de_hex({0xF4F6FA, 0xECEFF5, 0xFFFFFF, 0xF7F9FC, 0xFFFFFF, 0xE1E6EE, 0xC9D1DD,
                                       0xF0F3F8, 0xE2E7F0, 0xDDE9FB, 0x15202E, 0x596577, 0x8B95A5, 0x1F6FD1,
                                       0xE7F0FC, 0x9DBBE4, 0x1559AD, 0x1C8048, 0xA85F00, 0xFFF2DC, 0xE3E8F0});
  return p;
}

const Palette& palette_sombre() {
  static constexpr Palette p = de_hex({0x13171D, 0x0E1116, 0x1B2129, 0x1F262F, 0x161B22, 0x2A323D, 0x3A4452,
                                       0x232B35, 0x1C222B, 0x1B2C44, 0xE7ECF2, 0xA3ADBA, 0x717C8B, 0x4B91EF,
                                       0x1A2A40, 0x2D4D78, 0x8DBBF7, 0x4CC27F, 0xF2A93B, 0x3A2C14, 0x2A323D});
  return p;
}
