#include "plateforme/dossier_prive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <fmt/format.h>

#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace {

Erreur echec_creation(const std::filesystem::path& chemin, int code) {
  return Erreur{fmt::format("Impossible de créer {} : {}", texte_chemin(chemin), erreur_systeme(code))};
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

std::string regles_dossier_prive() { return "0700"; }

VerrouDossier::VerrouDossier(VerrouDossier&& autre) noexcept
    : poignee(std::exchange(autre.poignee, poignee_absente)) {}

VerrouDossier& VerrouDossier::operator=(VerrouDossier&& autre) noexcept {
  if (this != &autre) {
    if (poignee >= 0) ::close(static_cast<int>(poignee));
    poignee = std::exchange(autre.poignee, poignee_absente);
  }
  return *this;
}

VerrouDossier::~VerrouDossier() {
  if (poignee >= 0) ::close(static_cast<int>(poignee));  // closing the last descriptor releases the lock
}

std::optional<VerrouDossier> verrouiller_dossier_prive(const std::filesystem::path& chemin) {
  VerrouDossier verrou(::open(chemin.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (verrou.poignee < 0) return std::nullopt;
  const int descripteur = static_cast<int>(verrou.poignee);
  struct stat infos {};
  if (::fstat(descripteur, &infos) != 0 || !S_ISDIR(infos.st_mode) || infos.st_uid != ::geteuid() ||
      (infos.st_mode & 077) != 0)
    return std::nullopt;
  if (::flock(descripteur, LOCK_EX | LOCK_NB) != 0) return std::nullopt;
  return verrou;
}
