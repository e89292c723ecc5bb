/*
 * Linux side of folder walking and deletion: operations on an entry of an open folder go through
 * that folder's descriptor with the *at system calls, so a plain child name is used and never a
 * path a link could redirect. ouvrir wraps openat, infos_statx turns statx into InfosEntree, and
 * issue_errno maps errno to EchecEntree. Names are checked to hold no '/' before any call.
 */
#include "plateforme/suppression.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "plateforme/systeme.h"

namespace {

// The descriptor of an open folder.
int descr(const DossierOuvert& dossier) { return static_cast<int>(dossier.poignee()); }

// ELOOP is what O_NOFOLLOW gives on a link and ENOTDIR what O_DIRECTORY gives on a non-folder, so
// both count as Lien.
IssueEntree issue_errno(int e) {
  switch (e) {
    case 0:
      return {};
    case ENOENT:
      return {EchecEntree::Absent, e};
    case EBUSY:
    case ETXTBSY:
      return {EchecEntree::EnUtilisation, e};
    case ELOOP:
    case ENOTDIR:
      return {EchecEntree::Lien, e};
    default:
      return {EchecEntree::Autre, e};
  }
}

TypeEntree type_mode(unsigned mode) {
  if (S_ISREG(mode)) return TypeEntree::Fichier;
  if (S_ISDIR(mode)) return TypeEntree::Dossier;
  if (S_ISLNK(mode)) return TypeEntree::Lien;
  return TypeEntree::Autre;
}

// AT_NO_AUTOMOUNT keeps the stat from triggering an automount; birth time and mount id are used
// only when the kernel sets their bit in stx_mask.
std::optional<InfosEntree> infos_statx(int dossier, const char* nom, int drapeaux) {
  struct statx sx {};
  if (::statx(dossier, nom, drapeaux | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID, &sx) != 0)
    return std::nullopt;
  InfosEntree infos;
  infos.type = type_mode(sx.stx_mode);
  infos.taille = sx.stx_size;
  infos.ecriture = sx.stx_mtime.tv_sec;
  if (sx.stx_mask & STATX_BTIME) infos.creation = sx.stx_btime.tv_sec;
  // Major and minor packed into one number: major 8, minor 1 gives 0x800000001.
  infos.volume = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  infos.identite = sx.stx_ino;
  if (sx.stx_mask & STATX_MNT_ID) infos.montage = sx.stx_mnt_id;
  // The flag counts only when stx_attributes_mask says the kernel reports it; otherwise the entry
  // is taken as no mount root.
  infos.racine_montage = (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return infos;
}

// sans_lien defaults to O_NOFOLLOW, refusing a link as last component; 0 lets it be followed.
// issue gets errno's mapping on failure and is reset on success.
Resultat<DossierOuvert> ouvrir(int base, const char* nom, const std::filesystem::path& chemin, IssueEntree* issue,
                               int sans_lien = O_NOFOLLOW) {
  int fd = ::openat(base, nom, O_RDONLY | O_DIRECTORY | sans_lien | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    if (issue) *issue = issue_errno(e);
    return Erreur{erreur_systeme(e)};
  }
  if (issue) *issue = {};
  return DossierOuvert(fd, chemin);
}

}  // namespace

Resultat<DossierOuvert> ouvrir_dossier_sans_lien(const std::filesystem::path& chemin, IssueEntree* issue) {
  return ouvrir(AT_FDCWD, chemin.c_str(), chemin, issue);
}

Resultat<DossierOuvert> ouvrir_dossier_liens_suivis(const std::filesystem::path& chemin, IssueEntree* issue) {
  return ouvrir(AT_FDCWD, chemin.c_str(), chemin, issue, 0);
}

Resultat<DossierOuvert> ouvrir_sous_dossier(const DossierOuvert& parent, const std::string& nom, IssueEntree* issue) {
  // An empty name, "." , ".." or a name with '/' would open something other than a direct child,
  // so EINVAL comes before any call.
  if (nom.empty() || nom == "." || nom == ".." || nom.find('/') != std::string::npos) {
    if (issue) *issue = {EchecEntree::Autre, EINVAL};
    return Erreur{erreur_systeme(EINVAL)};
  }
  return ouvrir(descr(parent), nom.c_str(), parent.chemin() / nom, issue);
}

std::optional<InfosEntree> infos_dossier_ouvert(const DossierOuvert& dossier) {
  // An empty name with AT_EMPTY_PATH makes statx describe the descriptor's own folder.
  return infos_statx(descr(dossier), "", AT_EMPTY_PATH);
}

std::optional<InfosEntree> infos_entree(const DossierOuvert& dossier, const std::string& nom) {
  if (nom.empty() || nom.find('/') != std::string::npos) return std::nullopt;
  return infos_statx(descr(dossier), nom.c_str(), AT_SYMLINK_NOFOLLOW);
}

std::optional<std::vector<EntreeDossier>> lister_dossier(const DossierOuvert& dossier) {
  // The listing gets its own handle so that the caller's stays usable.
  int fd = ::openat(descr(dossier), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // Once fdopendir succeeds it owns fd and closedir closes it; only on its failure is fd closed
  // here.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<EntreeDossier> entrees;
  for (;;) {
    // readdir returns null both at the end and on error; errno is cleared so the two could be told
    // apart.
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;
    std::string nom = e->d_name;
    if (nom == "." || nom == "..") continue;
    // Attributes are read by name without following a link; an entry gone meanwhile keeps infos
    // absent.
    entrees.push_back({nom, infos_statx(descr(dossier), e->d_name, AT_SYMLINK_NOFOLLOW)});
  }
  ::closedir(d);
  return entrees;
}

IssueEntree supprimer_fichier_dans(const DossierOuvert& dossier, const std::string& nom) {
  if (nom.empty() || nom.find('/') != std::string::npos) return {EchecEntree::Autre, EINVAL};
  // Flags 0 remove a file or the link itself; a folder gives EISDIR, mapped to Autre.
  if (::unlinkat(descr(dossier), nom.c_str(), 0) != 0) return issue_errno(errno);
  return {};
}

IssueEntree supprimer_dossier_vide_dans(const DossierOuvert& dossier, const std::string& nom) {
  if (nom.empty() || nom == "." || nom == ".." || nom.find('/') != std::string::npos)
    return {EchecEntree::Autre, EINVAL};
  // AT_REMOVEDIR removes only an empty folder: a non-empty one gives ENOTEMPTY (Autre), a link
  // ENOTDIR (Lien).
  if (::unlinkat(descr(dossier), nom.c_str(), AT_REMOVEDIR) != 0) return issue_errno(errno);
  return {};
}

IssueEntree retirer_lecture_seule_dans(const DossierOuvert& dossier, const std::string& nom) {
  if (nom.empty() || nom.find('/') != std::string::npos) return {EchecEntree::Autre, EINVAL};
  // O_PATH with O_NOFOLLOW pins the entry itself; a link is refused instead of followed.
  int fd = ::openat(descr(dossier), nom.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return issue_errno(errno);
  struct stat st {};
  IssueEntree issue;
  if (::fstat(fd, &st) != 0) {
    issue = issue_errno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    // With O_PATH a link opens as itself rather than failing, so it reaches this check and is
    // refused as Lien.
    issue = {EchecEntree::Lien, ELOOP};
  } else {
    // fchmod does not take an O_PATH handle; the /proc path of the handle names the pinned file.
    std::string lien = "/proc/self/fd/" + std::to_string(fd);
    // Permission bits kept, owner write added: 0444 becomes 0644.
    if (::chmod(lien.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) issue = issue_errno(errno);
  }
  ::close(fd);
  return issue;
}

std::optional<InfosEntree> infos_chemin(const std::filesystem::path& chemin, bool suivre_liens) {
  if (chemin.empty()) return std::nullopt;
  return infos_statx(AT_FDCWD, chemin.c_str(), suivre_liens ? 0 : AT_SYMLINK_NOFOLLOW);
}

bool racine_de_volume(const std::filesystem::path& chemin) {
  auto a = infos_chemin(chemin, true);
  auto b = infos_chemin(chemin / "..", true);
  if (!a || !b) return false;
  if (a->racine_montage) return true;
  // "/" is its own parent.
  if (a->volume == b->volume && a->identite == b->identite) return true;
  // A parent on another device or mount means the path is where a mount begins.
  return a->volume != b->volume || a->montage != b->montage;
}
