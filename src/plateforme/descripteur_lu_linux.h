// Bytes read from an open file descriptor, which it closes. Linux side only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>

#include "plateforme/flux_fichier.h"

class DescripteurLu final : public SourceOctets {
 public:
  // `ordinaire`: the caller has already seen a regular file behind `fd`.
  explicit DescripteurLu(int fd, bool ordinaire = false) : fd_(fd) {
    if (ordinaire) reguliere_ = true;
  }
  ~DescripteurLu() override { ::close(fd_); }
  DescripteurLu(const DescripteurLu&) = delete;
  DescripteurLu& operator=(const DescripteurLu&) = delete;

  LectureBloc lire(std::span<unsigned char> tampon) override {
    for (;;) {
      const ssize_t n = ::read(fd_, tampon.data(), tampon.size());
      if (n >= 0) return LectureBloc{static_cast<std::size_t>(n), std::nullopt};
      if (errno == EINTR) continue;
      return LectureBloc{0, erreur_systeme_de(errno)};
    }
  }

  // Asked only before a copy inside the system: the kind is read then, not at each opening.
  std::optional<PoigneeSysteme> poignee_fichier() const override {
    if (!reguliere_) {
      struct stat st {};
      reguliere_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    if (!*reguliere_) return std::nullopt;
    return fd_;
  }

 private:
  int fd_;
  mutable std::optional<bool> reguliere_;
};

// Keeps the open `fd` when it is a regular file; else closes it and gives the failure: its stat's, or
// `pas_ordinaire(mode)` for another kind of file.
template <class F> std::optional<ErreurSysteme> garder_si_ordinaire(int fd, F&& pas_ordinaire) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return erreur_systeme_de(code);
  }
  if (S_ISREG(st.st_mode)) return std::nullopt;
  ::close(fd);
  return pas_ordinaire(st.st_mode);
}

// Opens the regular file `nom` of the open folder `dossier` (AT_FDCWD: a path) for reading, without waiting:
// a pipe, a device or a folder is refused ("pas un fichier ordinaire", or the system's text of EISDIR);
// a final link is refused ("lien symbolique refusé") unless `suivre_lien`.
OuvertureLecture ouvrir_lecture_reguliere(int dossier, const char* nom, bool suivre_lien);
