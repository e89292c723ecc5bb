#include "plateforme/proprietaire.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string_view>
#include <type_traits>

static_assert(std::is_same_v<uid_t, std::uint32_t> && std::is_same_v<gid_t, std::uint32_t>);

std::optional<Proprietaire> proprietaire_de(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  return Proprietaire{st.st_uid, st.st_gid};
}

std::optional<Proprietaire> proprietaire_autre(const std::filesystem::path& dossier) {
  auto p = proprietaire_de(dossier);
  if (!p || p->uid == ::geteuid()) return std::nullopt;
  return p;
}

namespace {

// Gives every entry of the open folder `fd` (closed here), descending into the folders that are no link.
void donner_contenu(int fd, const Proprietaire& p, int profondeur) {
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string_view nom = e->d_name;
    if (nom == "." || nom == "..") continue;
    (void)::fchownat(fd, e->d_name, p.uid, p.gid, AT_SYMLINK_NOFOLLOW);
    if (profondeur >= 256) continue;
    const int sous = ::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sous >= 0) donner_contenu(sous, p, profondeur + 1);
  }
  ::closedir(d);
}

}  // namespace

void donner_arbre_a(const std::filesystem::path& dossier, const Proprietaire& proprietaire) {
  (void)::lchown(dossier.c_str(), proprietaire.uid, proprietaire.gid);
  const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) donner_contenu(fd, proprietaire, 0);
}

// The file-system identity (fsuid, fsgid) and the supplementary groups belong to each thread in the kernel;
// the raw calls change the calling thread's alone, where the C library's setgroups would change them all.
IdentiteFichiers::IdentiteFichiers(const std::optional<Proprietaire>& proprietaire) {
  if (!proprietaire) return;
  change_ = true;
  const int n = ::getgroups(0, nullptr);
  if (n > 0) {
    groupes_.resize(static_cast<std::size_t>(n));
    if (::getgroups(n, groupes_.data()) != n) groupes_.clear();
  }
  groupes_changes_ = ::syscall(SYS_setgroups, 0, nullptr) == 0;
  ancien_gid_ = static_cast<std::uint32_t>(::setfsgid(proprietaire->gid));
  ancien_uid_ = static_cast<std::uint32_t>(::setfsuid(proprietaire->uid));
  // An invalid id changes nothing and gives the current one back.
  active_ = static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) == proprietaire->uid &&
            static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == proprietaire->gid;
}

IdentiteFichiers::~IdentiteFichiers() {
  if (!change_) return;
  // Back to the program's user first: its capabilities come back with it, then the rest can be restored.
  ::setfsuid(ancien_uid_);
  ::setfsgid(ancien_gid_);
  if (groupes_changes_) ::syscall(SYS_setgroups, groupes_.size(), groupes_.data());
}
