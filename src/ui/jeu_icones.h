// The 29 line icons of the interface as SVG bodies on a 24 x 24 grid, and the document that draws one.
// Depends on nothing else of the window: the build-time icon renderer compiles it too.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct Icone {
  std::string_view nom;
  std::string_view corps;  // SVG elements; filled details carry fill="currentColor"
};
std::span<const Icone> jeu_icones();
// The body of the icon; empty for a name that is not in the set.
std::string_view corps_icone(std::string_view nom);

// The whole SVG document of an icon painted with `teinte` ("#rrggbb"), stroke width in the shortest
// decimal form.
std::string document_icone(std::string_view nom, std::string_view teinte, float trait);

// Stroke widths the interface draws its icons with, x 10.
inline constexpr unsigned traits_icones_x10[] = {16, 17, 18};

// Side in pixels of the coverage masks drawn at build time for the Windows program (24 pixels per unit of
// the grid): every size shown is reduced from them.
inline constexpr unsigned cote_masque_icone = 576;
