// The Windows desktop wallpaper of the user running the program.
#pragma once

#include <filesystem>

// Sets the image as wallpaper and saves the choice (SystemParametersInfoW, SPI_SETDESKWALLPAPER with
// SPIF_UPDATEINIFILE | SPIF_SENDCHANGE); true when Windows accepted it. Linux: not available, false.
bool fixer_fond_ecran_windows(const std::filesystem::path& image);
