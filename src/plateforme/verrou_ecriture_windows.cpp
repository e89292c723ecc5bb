/*
 * Sets the write lock as a hidden file in the folder, opened with no sharing and deleted on close.
 * The open handle is the lock: closing it through the destructor or a move assignment removes the
 * file. A failed open tells whether another run holds it.
 */
#ifdef _WIN32

#include "plateforme/verrou_ecriture.h"

#include "plateforme/win32.h"

#include <utility>

VerrouEcriture::VerrouEcriture(VerrouEcriture&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, absente)) {}

VerrouEcriture& VerrouEcriture::operator=(VerrouEcriture&& autre) noexcept {
  if (this != &autre) {
    // Closing the handle held before removes its file and frees that folder.
    if (tenu()) CloseHandle(reinterpret_cast<HANDLE>(poignee_));
    poignee_ = std::exchange(autre.poignee_, absente);
  }
  return *this;
}

// The file goes with its last handle.
VerrouEcriture::~VerrouEcriture() {
  if (tenu()) CloseHandle(reinterpret_cast<HANDLE>(poignee_));
}

IssueVerrouEcriture verrouiller_ecriture(const std::filesystem::path& dossier) {
  IssueVerrouEcriture issue;
  // Shared with nobody while open, removed by the system once closed, also when the process dies.
  HANDLE h = CreateFileW(chemin_systeme(dossier / std::string(nom_fichier_verrou_ecriture)).c_str(),
                         GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A second open of a file shared with nobody fails with a sharing violation, so only that
    // error means another run holds it.
    issue.pris_ailleurs = GetLastError() == ERROR_SHARING_VIOLATION;
    return issue;
  }
  // The handle is kept as an integer in the class's field; an invalid handle never gets here.
  issue.verrou.poignee_ = reinterpret_cast<long long>(h);
  return issue;
}

#endif
