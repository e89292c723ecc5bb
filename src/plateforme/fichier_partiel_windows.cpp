#ifdef _WIN32

#include "plateforme/fichier_partiel.h"

#include <string>
#include <utility>

#include "plateforme/fichiers.h"
#include "plateforme/win32.h"

namespace fs = std::filesystem;

namespace {

HANDLE creer_sans_lien(const std::wstring& nom) {
  // CREATE_NEW refuses any name already there, a reparse point included: nothing is written through one.
  return CreateFileW(nom.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Removes what holds the name, never what it leads to: a file, or a link (symbolic link, junction) to a file
// or a folder. A real folder stays: false.
bool retirer_nom(const std::wstring& nom) {
  const DWORD attributs = GetFileAttributesW(nom.c_str());
  if (attributs == INVALID_FILE_ATTRIBUTES) return false;
  const bool lien = (attributs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (attributs & FILE_ATTRIBUTE_DIRECTORY) return lien && RemoveDirectoryW(nom.c_str());
  if (attributs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(nom.c_str(), attributs & ~FILE_ATTRIBUTE_READONLY);
  return DeleteFileW(nom.c_str()) != 0;
}

}  // namespace

std::variant<FichierPartiel, ErreurSysteme> FichierPartiel::creer(const fs::path& cible) {
  fs::path chemin = cible;
  chemin += extension_partielle;
  const std::wstring nom = chemin_systeme(chemin);
  Poignee h(creer_sans_lien(nom));
  if (!h.valide() && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
    // A partial file of an interrupted run, or a name planted there: removed, never followed (a
    // folder of that name stays and the creation fails).
    (void)retirer_nom(nom);
    h = Poignee(creer_sans_lien(nom));
  }
  if (!h.valide()) return erreur_systeme_de(static_cast<int>(GetLastError()));
  return FichierPartiel(cible, std::move(chemin), FichierEcriture(vers_poignee_systeme(h.lacher())));
}

void FichierPartiel::supprimer() {
  (void)fichier_.fermer();
  if (fini_) return;
  fini_ = true;
  DeleteFileW(chemin_systeme(chemin_).c_str());  // a failure leaves it for the next run, which removes it first
}

std::optional<ErreurSysteme> FichierPartiel::renommer(double mtime) {
  if (auto erreur = fichier_.fermer()) return erreur;
  // Dated after the close and before the rename, as on Linux: a run stopped at any point never leaves a
  // complete file under its final name with the wrong time.
  fixer_date_ecriture(chemin_, mtime);
  // One step, over a file of the final name; a read-only file there is replaced as well.
  const std::wstring nom = chemin_systeme(chemin_), final = chemin_systeme(cible_);
  if (!MoveFileExW(nom.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD code = GetLastError();
    const DWORD attributs = GetFileAttributesW(final.c_str());
    if (code != ERROR_ACCESS_DENIED || attributs == INVALID_FILE_ATTRIBUTES ||
        !(attributs & FILE_ATTRIBUTE_READONLY) || (attributs & FILE_ATTRIBUTE_DIRECTORY) ||
        !SetFileAttributesW(final.c_str(), attributs & ~FILE_ATTRIBUTE_READONLY) ||
        !MoveFileExW(nom.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING))
      return erreur_systeme_de(static_cast<int>(code));
  }
  fini_ = true;
  return std::nullopt;
}

#endif
