#include "plateforme/dossier_prive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "plateforme/systeme.h"

namespace {

Erreur echec_creation(const std::filesystem::path& chemin, int code) {
  return Erreur{fmt::format("Impossible de créer {} : {}", chemin.string(), erreur_systeme(code))};
}

}  // namespace

Resultat<void> creer_dossier_prive(const std::filesystem::path& chemin) {
  // mkdir never reuses an existing name, a dangling link included.
  if (::mkdir(chemin.c_str(), 0700) != 0) return echec_creation(chemin, errno);
  // The umask may have taken bits away; set the mode on the folder just made, never through a link.
  int fd = ::open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int code = 0;
  if (fd < 0) {
    code = errno;
  } else {
    if (::fchmod(fd, 0700) != 0) code = errno;
    ::close(fd);
  }
  if (code != 0) {
    ::rmdir(chemin.c_str());
    return echec_creation(chemin, code);
  }
  return succes();
}
