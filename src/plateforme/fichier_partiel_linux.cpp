#include "plateforme/fichier_partiel.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"

namespace fs = std::filesystem;

namespace {

int creer_sans_lien(const fs::path& chemin) {
  int fd;
  do {
    // O_EXCL refuses any name already there, a link included: nothing is written through one.
    fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::variant<FichierPartiel, ErreurSysteme> FichierPartiel::creer(const fs::path& cible) {
  fs::path chemin = cible;
  chemin += extension_partielle;
  int fd = creer_sans_lien(chemin);
  if (fd < 0 && errno == EEXIST) {
    // A partial file of an interrupted run, or a name planted there: removed, never followed (a
    // folder of that name stays and the creation fails).
    if (::unlink(chemin.c_str()) != 0 && errno != ENOENT) return erreur_systeme_de(errno);
    fd = creer_sans_lien(chemin);
  }
  if (fd < 0) return erreur_systeme_de(errno);
  return FichierPartiel(cible, std::move(chemin), FichierEcriture(fd));
}

void FichierPartiel::supprimer() {
  (void)fichier_.fermer();
  if (fini_) return;
  fini_ = true;
  ::unlink(chemin_.c_str());  // a failure leaves it for the next run, which removes it first
}

std::optional<ErreurSysteme> FichierPartiel::renommer(double mtime) {
  if (auto erreur = fichier_.fermer()) return erreur;
  // Dated after the close (a file system that writes cached data at close could move an earlier
  // time) and before the rename, so that a run stopped at any point never leaves a complete file
  // under its final name with the wrong time (it would be copied again).
  fixer_date_ecriture(chemin_, mtime);
  if (::rename(chemin_.c_str(), cible_.c_str()) != 0) return erreur_systeme_de(errno);
  fini_ = true;
  return std::nullopt;
}
