#include "plateforme/flux_fichier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "plateforme/descripteur_lu_linux.h"
#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichiers.h"
#include "plateforme/interne.h"
#include "plateforme/systeme.h"

// Linux has no sharing modes: no failure there is another program's lock. A file is never waited on: what
// was swapped in since it was listed may be a pipe with no writer.

OuvertureLecture ouvrir_lecture_systeme(const std::filesystem::path& chemin) {
  // A source named by its path may be a link to its file.
  return ouvrir_lecture_reguliere(AT_FDCWD, chemin.c_str(), true);
}

OuvertureLecture ouvrir_lecture_systeme_dans(const DossierOuvert& dossier, const NomNatif& nom) {
  // A listed file replaced by a link since its folder was read is not read through it.
  return ouvrir_lecture_reguliere(static_cast<int>(dossier.poignee()), nom.c_str(), false);
}

namespace {

ErreurSysteme pas_un_fichier_a_ecrire() { return ErreurSysteme{EINVAL, GenreErreur::Autre, texte_pas_un_fichier}; }

}  // namespace

std::variant<FichierEcriture, ErreurSysteme> FichierEcriture::creer(const std::filesystem::path& chemin) {
  // A pipe or a device of that name is not written: the bytes would be gone, or the write would wait on
  // a full pipe without end. Not even opened when seen before; refused once open when swapped in since.
  struct stat st {};
  if (::lstat(chemin.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode))
    return pas_un_fichier_a_ecrire();
  int fd;
  do {
    fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return erreur_systeme_de(errno);
  if (auto refus = garder_si_ordinaire(fd, [](mode_t) { return pas_un_fichier_a_ecrire(); })) return *refus;
  // The writes to the file wait as usual.
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return FichierEcriture(fd);
}

FichierEcriture::FichierEcriture(FichierEcriture&& autre) noexcept : poignee_(autre.poignee_) { autre.poignee_ = -1; }

FichierEcriture& FichierEcriture::operator=(FichierEcriture&& autre) noexcept {
  if (this != &autre) {
    (void)fermer();
    poignee_ = autre.poignee_;
    autre.poignee_ = -1;
  }
  return *this;
}

FichierEcriture::~FichierEcriture() { (void)fermer(); }

std::optional<ErreurSysteme> FichierEcriture::ecrire(std::span<const unsigned char> octets) {
  if (poignee_ < 0) return erreur_systeme_de(EBADF);
  const int fd = static_cast<int>(poignee_);
  // At most 256 KiB per call: for a larger write the system fills the page cache with larger blocks of
  // memory, which proved two to four times slower to fill than 256 KiB ones.
  constexpr std::size_t morceau_max = 256 * 1024;
  std::size_t fait = 0;
  while (fait < octets.size()) {
    const ssize_t n = ::write(fd, octets.data() + fait, std::min(octets.size() - fait, morceau_max));
    if (n < 0) {
      if (errno == EINTR) continue;
      return erreur_systeme_de(errno);
    }
    if (n == 0) return erreur_systeme_de(ENOSPC);
    fait += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

CopieNoyau FichierEcriture::copier_depuis(SourceOctets& source, std::size_t max) {
  const auto entree = source.poignee_fichier();
  if (!entree || poignee_ < 0) return CopieNoyau{CopieNoyau::Etat::indisponible, 0, std::nullopt};
  for (;;) {
    const ssize_t n =
        ::copy_file_range(static_cast<int>(*entree), nullptr, static_cast<int>(poignee_), nullptr, max, 0);
    if (n >= 0) return CopieNoyau{CopieNoyau::Etat::faite, static_cast<std::size_t>(n), std::nullopt};
    const int code = errno;
    switch (code) {
      case EINTR:
        continue;
      case EXDEV:
      case EINVAL:
      case ENOSYS:
      case EOPNOTSUPP:
#if EOPNOTSUPP != ENOTSUP
      case ENOTSUP:
#endif
      case EPERM:
        return CopieNoyau{CopieNoyau::Etat::indisponible, 0, std::nullopt};
      case ENOSPC:
      case EDQUOT:
      case EFBIG:
      case EROFS:
        return CopieNoyau{CopieNoyau::Etat::erreur_destination, 0, erreur_systeme_de(code)};
      default:
        // Nothing copied, and the error does not say which side failed (EIO, EBADF...): the piece is
        // copied again by plain reads and writes, whose failure tells it.
        return CopieNoyau{CopieNoyau::Etat::indisponible, 0, std::nullopt};
    }
  }
}

std::optional<ErreurSysteme> FichierEcriture::relire(std::uint64_t position, std::span<unsigned char> tampon) const {
  if (poignee_ < 0) return erreur_systeme_de(EBADF);
  const int fd = static_cast<int>(poignee_);
  std::size_t fait = 0;
  while (fait < tampon.size()) {
    const ssize_t n = ::pread(fd, tampon.data() + fait, tampon.size() - fait, static_cast<off_t>(position + fait));
    if (n < 0) {
      if (errno == EINTR) continue;
      return erreur_systeme_de(errno);
    }
    if (n == 0) return erreur_systeme_de(EIO);  // shorter than what was written
    fait += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

std::optional<ErreurSysteme> FichierEcriture::fermer() {
  if (poignee_ < 0) return std::nullopt;
  const int fd = static_cast<int>(poignee_);
  poignee_ = -1;
  // Linux closes the descriptor even when close reports an error: it is never retried.
  if (::close(fd) != 0 && errno != EINTR) return erreur_systeme_de(errno);
  return std::nullopt;
}

std::optional<TailleEtDate> taille_et_date(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  TailleEtDate t;
  t.fichier = S_ISREG(st.st_mode);
  t.taille = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  t.mtime = secondes_date_fichier(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return t;
}
