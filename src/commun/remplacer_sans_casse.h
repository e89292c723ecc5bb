// Case-insensitive replacement, used to move the old profile's path to the new one inside exported
// registry files.
#pragma once

#include <string>
#include <string_view>

// `texte` with every occurrence of `motif` (no overlaps, from the start) replaced by `remplacement`.
// Characters are compared one by one, case-folded (K matches the Kelvin sign, whatever the byte length of
// either); bytes that are not UTF-8 match only themselves. The rest of the text is kept byte for byte.
// An empty `motif` gives the text unchanged.
std::string remplacer_sans_casse(std::string_view texte, std::string_view motif, std::string_view remplacement);
