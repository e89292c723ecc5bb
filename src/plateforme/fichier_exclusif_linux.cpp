/*
 * Linux creation of an owner-only work file. The file is opened with O_CREAT, O_EXCL, O_NOFOLLOW
 * and mode 0600 (less the umask), every byte is written, and the file is closed. The name is
 * unlinked if any step failed.
 */
#include "plateforme/fichier_exclusif.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace {

Erreur echec_ecriture(const std::filesystem::path& chemin, int code) {
  return Erreur{fmt::format("Écriture impossible ({}) : {}", texte_chemin(chemin), erreur_systeme(code))};
}

}  // namespace

Resultat<void> creer_fichier_exclusif(const std::filesystem::path& chemin, std::string_view contenu) {
  // O_EXCL refuses any existing name, a dangling link included.
  int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return echec_ecriture(chemin, errno);
  std::size_t fait = 0;
  int code = 0;
  while (fait < contenu.size()) {
    ssize_t n = ::write(fd, contenu.data() + fait, contenu.size() - fait);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = errno;
      break;
    }
    fait += static_cast<std::size_t>(n);
  }
  // A failed close may mean the data never reached the file, so it counts as a failure unless it
  // was interrupted.
  if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
  if (code != 0) {
    ::unlink(chemin.c_str());
    return echec_ecriture(chemin, code);
  }
  return succes();
}
