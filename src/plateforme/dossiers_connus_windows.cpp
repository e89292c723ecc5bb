/*
 * Resolves a known Windows folder to a path. The program's folder kinds are mapped to their
 * KNOWNFOLDERID, and the shell is asked for that folder's path. The returned string is copied into
 * a path and then freed. Any failure of the shell gives an empty optional, not an error text.
 */
#ifdef _WIN32

#include "plateforme/dossiers_connus.h"

#include "plateforme/win32.h"

#include <knownfolders.h>
#include <shlobj.h>

#include "plateforme/interne.h"

namespace {

const KNOWNFOLDERID& identifiant(DossierSysteme d) {
  switch (d) {
    case DossierSysteme::Bureau: return FOLDERID_Desktop;
    case DossierSysteme::Documents: return FOLDERID_Documents;
    case DossierSysteme::Images: return FOLDERID_Pictures;
    case DossierSysteme::Musique: return FOLDERID_Music;
    case DossierSysteme::Videos: return FOLDERID_Videos;
    case DossierSysteme::Telechargements: return FOLDERID_Downloads;
    case DossierSysteme::Favoris: return FOLDERID_Favorites;
  }
  // Reached only for a value outside the listed cases; Documents is then the folder used.
  return FOLDERID_Documents;
}

}  // namespace

std::optional<std::filesystem::path> chemin_dossier_connu(const GUID& identifiant) {
  PWSTR chemin = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(identifiant, KF_FLAG_DEFAULT, nullptr, &chemin);
  std::optional<std::filesystem::path> r;
  if (SUCCEEDED(hr) && chemin) r = std::filesystem::path(std::wstring(chemin));
  // CoTaskMemFree does nothing on null, so the shell's buffer is released on success and failure
  // alike.
  CoTaskMemFree(chemin);
  return r;
}

std::optional<std::filesystem::path> dossier_connu_systeme(DossierSysteme d) {
  return chemin_dossier_connu(identifiant(d));
}

#endif
