// Program display names: the matching key that ignores case, accents, versions and architecture words,
// and the noise test (updates, runtimes, drivers, language packs). Both are safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commun/regex.h"

std::string cle_nom_logiciel(std::string_view nom);
bool est_bruit(std::string_view nom);

// The 38 noise patterns, in order (also the "noise" list of the equivalence base).
std::span<const std::string_view> motifs_bruit_textes();
