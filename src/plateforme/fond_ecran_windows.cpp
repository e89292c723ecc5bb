/*
 * Windows side: the path is copied because SystemParametersInfoW takes a writable buffer rather
 * than a const one.
 */
#ifdef _WIN32

#include "plateforme/fond_ecran.h"

#include "plateforme/win32.h"

bool fixer_fond_ecran_windows(const std::filesystem::path& image) {
  std::wstring chemin = image.native();
  return SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, chemin.data(), SPIF_UPDATEINIFILE | SPIF_SENDCHANGE) != 0;
}

#endif
