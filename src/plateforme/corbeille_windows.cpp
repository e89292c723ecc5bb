#ifdef _WIN32

#include "plateforme/corbeille.h"

#include "plateforme/win32.h"

#include <shellapi.h>

std::optional<EtatCorbeille> interroger_corbeille() {
  // No root path: the bins of all drives together.
  SHQUERYRBINFO infos{};
  infos.cbSize = sizeof infos;
  if (FAILED(SHQueryRecycleBinW(nullptr, &infos))) return std::nullopt;
  return EtatCorbeille{infos.i64Size, infos.i64NumItems};
}

bool vider_corbeille() {
  // Without a window: no confirmation, no progress, no sound.
  return SUCCEEDED(
      SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND));
}

#endif
