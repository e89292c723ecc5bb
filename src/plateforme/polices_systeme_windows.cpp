/*
 * Windows side: the path of the Fonts known folder, with an empty path treated as absent.
 */
#ifdef _WIN32

#include "plateforme/polices_systeme.h"

#include "plateforme/win32.h"

#include <knownfolders.h>

std::optional<std::filesystem::path> dossier_polices_systeme() {
  auto r = chemin_dossier_connu(FOLDERID_Fonts);
  if (r && r->empty()) return std::nullopt;
  return r;
}

#endif
