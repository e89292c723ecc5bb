// Files embedded at build time (donnees/ and ressources/), looked up by their path in the source tree,
// for example "donnees/paquets.json" or "ressources/logo.png".
#pragma once

#include <optional>
#include <span>
#include <string_view>

std::optional<std::span<const unsigned char>> ressource_embarquee(std::string_view nom);
