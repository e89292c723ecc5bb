// What the window system says of the user's light or dark preference.
#pragma once

#include <cstdint>

enum class PreferenceSysteme : std::uint8_t { Aucune, Claire, Sombre };
