/*
 * Sets the write lock as a non-blocking exclusive flock on a descriptor of the folder itself. That
 * descriptor is the lock, so closing it lets the folder go, whether by the destructor, a move
 * assignment or the process ending.
 */
#include "plateforme/verrou_ecriture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

VerrouEcriture::VerrouEcriture(VerrouEcriture&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, absente)) {}

VerrouEcriture& VerrouEcriture::operator=(VerrouEcriture&& autre) noexcept {
  if (this != &autre) {
    // The descriptor held before is closed first, or its lock would stay on its folder.
    if (tenu()) ::close(static_cast<int>(poignee_));
    poignee_ = std::exchange(autre.poignee_, absente);
  }
  return *this;
}

VerrouEcriture::~VerrouEcriture() {
  if (tenu()) ::close(static_cast<int>(poignee_));
}

IssueVerrouEcriture verrouiller_ecriture(const std::filesystem::path& dossier) {
  IssueVerrouEcriture issue;
  const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return issue;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Only EWOULDBLOCK means another run holds the folder; any other failure leaves an unheld
    // lock.
    issue.pris_ailleurs = errno == EWOULDBLOCK;
    ::close(fd);
    return issue;
  }
  issue.verrou.poignee_ = fd;
  return issue;
}
