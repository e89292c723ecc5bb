// The 21 colours of a theme, light and dark, picked by index by the side bar, the widgets and the screens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct Couleur {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  bool operator==(const Couleur&) const = default;
};

// 0xRRGGBBAA, the colour as the icon cache keys it.
constexpr std::uint32_t rgba32(Couleur c) {
  return (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
}
constexpr Couleur depuis_hex(std::uint32_t rrggbb) {
  return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
          static_cast<std::uint8_t>(rrggbb), 255};
}
inline constexpr Couleur blanc{255, 255, 255, 255};

// Roles of the indexes.
enum IndexPalette : std::size_t {
  FondPage = 0,
  FondProfond = 1,
  FondCarte = 2,
  FondEncadre = 3,  // raised surface
  FondSaisie = 4,
  Bordure = 5,
  BordureForte = 6,
  FondSurvol = 7,
  FondAttenue = 8,
  FondSelection = 9,
  Texte = 10,
  TexteSecondaire = 11,
  TexteFaible = 12,
  Accent = 13,
  FondAccent = 14,
  BordureAccent = 15,
  TexteAccent = 16,
  Succes = 17,
  Avertissement = 18,
  FondAvertissement = 19,
  Separateur = 20,
};

struct Palette {
  std::array<Couleur, 21> couleurs{};
  constexpr const Couleur& operator[](std::size_t i) const { return couleurs[i]; }
  bool operator==(const Palette&) const = default;
};

const Palette& palette_claire();
const Palette& palette_sombre();
