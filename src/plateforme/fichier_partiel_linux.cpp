#include "plateforme/fichier_partiel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"

namespace fs = std::filesystem;

namespace {

int creer_sans_lien(int dossier, const char* nom) {
  int fd;
  do {
    // O_EXCL refuses any name already there, a link included: nothing is written through one.
    fd = ::openat(dossier, nom, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The partial file at `nom` is another run's, writing it now: that run holds its lock.
bool tenu_par_une_autre_copie(int dossier, const char* nom) {
  const int fd = ::openat(dossier, nom, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool tenu = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
                    errno == EWOULDBLOCK;
  ::close(fd);
  return tenu;
}

}  // namespace

std::variant<FichierPartiel, ErreurSysteme> FichierPartiel::creer_dans(const DossierOuvert& dossier, NomNatif nom) {
  NomNatif nom_partiel = nom_partiel_de(nom);
  const int d = static_cast<int>(dossier.poignee());
  int fd = creer_sans_lien(d, nom_partiel.c_str());
  if (fd < 0 && errno == EEXIST) {
    // The same file written by another run at this moment (two restores into one home) is left to it:
    // removed, its name would come to this file, and that run would rename it, half written, as its own.
    if (tenu_par_une_autre_copie(d, nom_partiel.c_str())) return erreur_systeme_de(EBUSY);
    // A partial file of an interrupted run, or a name planted there: removed, never followed (a
    // folder of that name stays and the creation fails).
    if (::unlinkat(d, nom_partiel.c_str(), 0) != 0 && errno != ENOENT) return erreur_systeme_de(errno);
    fd = creer_sans_lien(d, nom_partiel.c_str());
  }
  if (fd < 0) return erreur_systeme_de(errno);
  // Held until the file is closed; the system lets it go with the process, however it ends.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  struct stat st {};
  (void)::fstat(fd, &st);
  FichierPartiel partiel(dossier, std::move(nom), std::move(nom_partiel), FichierEcriture(fd));
  partiel.appareil_ = static_cast<std::uint64_t>(st.st_dev);
  partiel.inode_ = static_cast<std::uint64_t>(st.st_ino);
  return partiel;
}

bool FichierPartiel::nom_a_nous() const {
  if (inode_ == 0) return true;  // not known: as before
  struct stat st {};
  return ::fstatat(static_cast<int>(dossier_.poignee()), nom_partiel_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         static_cast<std::uint64_t>(st.st_dev) == appareil_ && static_cast<std::uint64_t>(st.st_ino) == inode_;
}

void FichierPartiel::supprimer() {
  (void)fichier_.fermer();
  if (fini_) return;
  fini_ = true;
  // A failure leaves it for the next run, which removes it first.
  if (nom_a_nous()) ::unlinkat(static_cast<int>(dossier_.poignee()), nom_partiel_.c_str(), 0);
}

std::optional<ErreurSysteme> FichierPartiel::renommer(double mtime) {
  // Dated after the close (a file system that writes cached data at close could move an earlier
  // time) and before the rename, so that a run stopped at any point never leaves a complete file
  // under its final name with the wrong time (it would be copied again).
  if (auto erreur = fermer_et_dater(mtime)) return erreur;
  if (!nom_a_nous()) {
    // Another run took the partial name since: its file is not renamed as this one, nor removed.
    fini_ = true;
    return erreur_systeme_de(EBUSY);
  }
  const int d = static_cast<int>(dossier_.poignee());
  if (::renameat(d, nom_partiel_.c_str(), d, nom_.c_str()) != 0) return erreur_systeme_de(errno);
  fini_ = true;
  return std::nullopt;
}

std::optional<ErreurSysteme> FichierPartiel::renommer_sans_remplacer(double mtime, const NomNatif& nom) {
  if (auto erreur = fermer_et_dater(mtime)) return erreur;
  if (!nom_a_nous()) {
    // Another run took the partial name since: its file is not renamed as this one, nor removed.
    fini_ = true;
    return erreur_systeme_de(EBUSY);
  }
  const int d = static_cast<int>(dossier_.poignee());
  if (::renameat2(d, nom_partiel_.c_str(), d, nom.c_str(), RENAME_NOREPLACE) != 0) {
    const int code = errno;
    if (code != EINVAL && code != ENOSYS) return erreur_systeme_de(code);
    // A file system that cannot refuse to replace: the name is looked at just before.
    struct stat st {};
    if (::fstatat(d, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return erreur_systeme_de(EEXIST);
    if (::renameat(d, nom_partiel_.c_str(), d, nom.c_str()) != 0) return erreur_systeme_de(errno);
  }
  nom_ = nom;
  fini_ = true;
  return std::nullopt;
}

bool FichierPartiel::nom_pris(const ErreurSysteme& erreur) { return erreur.code == EEXIST; }

