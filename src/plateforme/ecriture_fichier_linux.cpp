/*
 * Linux side of whole-file replacement and secret erasure. remplacer_fichier writes into a fresh
 * hidden neighbour made by mkostemp, syncs it, then renames it over the target.
 * effacer_fichier_secret opens the name without following a link, zero-fills a regular file in 64
 * KiB blocks, syncs it, then unlinks the name. Both build their message through echec_fichier,
 * which puts the path and the system's error text into the given pattern.
 */
#include "plateforme/ecriture_fichier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace {

// Writes everything; the errno of the failure, or 0.
int ecrire_tout(int fd, const char* octets, std::size_t taille) {
  std::size_t fait = 0;
  while (fait < taille) {
    // A short write is normal: the loop resumes at the offset reached, and an interrupted call is
    // retried.
    ssize_t n = ::write(fd, octets + fait, taille - fait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write of zero bytes would never advance, so it is turned into EIO instead of looping
    // forever.
    if (n == 0) return EIO;
    fait += static_cast<std::size_t>(n);
  }
  return 0;
}

Erreur echec_fichier(std::string_view modele, const std::filesystem::path& chemin, int code) {
  return Erreur{fmt::format(fmt::runtime(modele), texte_chemin(chemin), erreur_systeme(code))};
}

}  // namespace

Resultat<void> remplacer_fichier(const std::filesystem::path& chemin, std::string_view contenu) {
  // Example: for /a/reglages.json the template is /a/.reglages.json.XXXXXX; mkostemp replaces the
  // six X in place, so modele then holds the real temporary name.
  std::string modele =
      texte_natif_chemin(chemin.parent_path() / ("." + texte_natif_chemin(chemin.filename()) + ".XXXXXX"));
  int fd = ::mkostemp(modele.data(), O_CLOEXEC);
  if (fd < 0) return echec_fichier("Écriture impossible ({}) : {}", chemin, errno);
  int code = ecrire_tout(fd, contenu.data(), contenu.size());
  // mkostemp creates the file with mode 0600; it is widened to 0644 before it takes the target's
  // place.
  if (code == 0 && ::fchmod(fd, 0644) != 0) code = errno;
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
  if (code == 0 && ::rename(modele.c_str(), chemin.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(modele.c_str());
    return echec_fichier("Écriture impossible ({}) : {}", chemin, code);
  }
  return succes();
}

Resultat<void> effacer_fichier_secret(const std::filesystem::path& chemin) {
  int code = 0;
  // O_NONBLOCK keeps a pipe at that name from blocking the open; O_NOFOLLOW makes a final link
  // fail with ELOOP.
  int fd = ::open(chemin.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    struct stat infos {};
    if (::fstat(fd, &infos) != 0) {
      code = errno;
    } else if (S_ISREG(infos.st_mode)) {
      static const std::array<char, 64 * 1024> zeros{};
      auto reste = static_cast<std::uint64_t>(infos.st_size);
      while (reste > 0 && code == 0) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(reste, zeros.size()));
        code = ecrire_tout(fd, zeros.data(), n);
        reste -= n;
      }
      if (code == 0 && ::fsync(fd) != 0) code = errno;
    }
    ::close(fd);
  } else if (errno != ELOOP) {
    // ELOOP: a link, deleted below without being followed.
    code = errno;
    // A missing file is reported at once, since there is nothing to unlink.
    if (code == ENOENT) return echec_fichier("Effacement impossible ({}) : {}", chemin, code);
  }
  // The name is unlinked even when zero-filling failed; that earlier error is reported only once
  // the name is gone.
  if (::unlink(chemin.c_str()) != 0) return echec_fichier("Effacement impossible ({}) : {}", chemin, errno);
  if (code != 0) return echec_fichier("Effacement impossible ({}) : {}", chemin, code);
  return succes();
}
