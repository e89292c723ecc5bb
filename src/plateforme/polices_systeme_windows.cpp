#ifdef _WIN32

#include "plateforme/polices_systeme.h"

#include "plateforme/win32.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

std::optional<std::filesystem::path> dossier_polices_systeme() {
  PWSTR chemin = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Fonts, KF_FLAG_DEFAULT, nullptr, &chemin);
  std::optional<std::filesystem::path> r;
  if (SUCCEEDED(hr) && chemin && *chemin) r = std::filesystem::path(std::wstring(chemin));
  CoTaskMemFree(chemin);
  return r;
}

#endif
