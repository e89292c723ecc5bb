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

std::variant<FichierPartiel, ErreurSysteme> FichierPartiel::creer_dans(const DossierOuvert& dossier, NomNatif nom) {
  NomNatif nom_partiel = nom_partiel_de(nom);
  const std::wstring chemin = chemin_systeme(dossier.chemin_de(nom_partiel));
  Poignee h(creer_sans_lien(chemin));
  if (!h.valide() && (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)) {
    // A partial file of an interrupted run, or a name planted there: removed, never followed (a
    // folder of that name stays and the creation fails).
    (void)retirer_nom(chemin);
    h = Poignee(creer_sans_lien(chemin));
  }
  if (!h.valide()) return erreur_systeme_de(static_cast<int>(GetLastError()));
  return FichierPartiel(dossier, std::move(nom), std::move(nom_partiel),
                        FichierEcriture(vers_poignee_systeme(h.lacher())));
}

// Shared with nobody while written, its name cannot be taken by another run meanwhile.
bool FichierPartiel::nom_a_nous() const { return true; }

void FichierPartiel::supprimer() {
  (void)fichier_.fermer();
  if (fini_) return;
  fini_ = true;
  // A failure leaves it for the next run, which removes it first.
  DeleteFileW(chemin_systeme(chemin()).c_str());
}

namespace {

// Moves the closed partial file onto `final` in one step; over a file of that name when `remplacer` (a
// read-only one too), else refused when the name is taken.
std::optional<ErreurSysteme> deplacer(const std::wstring& partiel, const std::wstring& final, bool remplacer) {
  const DWORD options = remplacer ? MOVEFILE_REPLACE_EXISTING : 0;
  if (MoveFileExW(partiel.c_str(), final.c_str(), options)) return std::nullopt;
  const DWORD code = GetLastError();
  if (!remplacer) return erreur_systeme_de(static_cast<int>(code));
  const DWORD attributs = GetFileAttributesW(final.c_str());
  if (code != ERROR_ACCESS_DENIED || attributs == INVALID_FILE_ATTRIBUTES || !(attributs & FILE_ATTRIBUTE_READONLY) ||
      (attributs & FILE_ATTRIBUTE_DIRECTORY) ||
      !SetFileAttributesW(final.c_str(), attributs & ~FILE_ATTRIBUTE_READONLY) ||
      !MoveFileExW(partiel.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING))
    return erreur_systeme_de(static_cast<int>(code));
  return std::nullopt;
}

}  // namespace

std::optional<ErreurSysteme> FichierPartiel::renommer(double mtime) {
  // Dated after the close and before the rename, as on Linux: a run stopped at any point never leaves a
  // complete file under its final name with the wrong time.
  if (auto erreur = fermer_et_dater(mtime)) return erreur;
  if (auto erreur = deplacer(chemin_systeme(chemin()), chemin_systeme(cible()), true)) return erreur;
  fini_ = true;
  return std::nullopt;
}

std::optional<ErreurSysteme> FichierPartiel::renommer_sans_remplacer(double mtime, const NomNatif& nom) {
  if (auto erreur = fermer_et_dater(mtime)) return erreur;
  if (auto erreur = deplacer(chemin_systeme(chemin()), chemin_systeme(dossier_.chemin_de(nom)), false)) return erreur;
  nom_ = nom;
  fini_ = true;
  return std::nullopt;
}

bool FichierPartiel::nom_pris(const ErreurSysteme& erreur) {
  return erreur.code == ERROR_ALREADY_EXISTS || erreur.code == ERROR_FILE_EXISTS;
}

#endif
