// Case-insensitive replacement, used to move the old profile's path to the new one inside exported
// registry files.
#pragma once

#include <string>
#include <string_view>

// `texte` with every occurrence of `motif` (letter case ignored, no overlaps) replaced by `remplacement`;
// the rest keeps its case. When lower-casing changes the length of either text, the replacement is
// case-sensitive. An empty `motif` gives the text unchanged.
std::string remplacer_sans_casse(std::string_view texte, std::string_view motif, std::string_view remplacement);
