#include "plateforme/dossier_ouvert.h"

#ifndef _WIN32

#include "plateforme/attributs_stat_linux.h"
#include "plateforme/systeme.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

struct DossierOuvert::Etat {
  int fd = -1;
  std::filesystem::path chemin;
  Etat(int d, std::filesystem::path c) : fd(d), chemin(std::move(c)) {}
  Etat(const Etat&) = delete;
  Etat& operator=(const Etat&) = delete;
  ~Etat() { ::close(fd); }
};

namespace {

int ouvrir_dans(int base, const char* chemin, int drapeaux) {
  int fd;
  do fd = ::openat(base, chemin, drapeaux);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// open() of a path longer than the system takes in one call (PATH_MAX; a deep tree captured on Windows):
// the same walk, a piece of whole components at a time, each opened inside the one before.
int ouvrir_long(const std::string& chemin, int drapeaux) {
  constexpr std::size_t morceau_max = PATH_MAX - 1;
  int base = AT_FDCWD;
  std::size_t debut = 0;
  for (;;) {
    std::size_t fin = chemin.size();
    if (fin - debut > morceau_max) fin = chemin.rfind('/', debut + morceau_max);
    if (fin == std::string::npos || fin <= debut) {
      if (base != AT_FDCWD) ::close(base);
      errno = ENAMETOOLONG;
      return -1;
    }
    const bool dernier = fin == chemin.size();
    const int fd = ouvrir_dans(base, chemin.substr(debut, fin - debut).c_str(),
                               dernier ? drapeaux : O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int erreur = errno;
    if (base != AT_FDCWD) ::close(base);
    if (fd < 0 || dernier) {
      errno = erreur;
      return fd;
    }
    base = fd;
    debut = fin + 1;
    while (debut < chemin.size() && chemin[debut] == '/') ++debut;  // never an absolute piece
  }
}

}  // namespace

std::optional<ErreurSysteme> creer_dossiers(const std::filesystem::path& chemin) {
  std::error_code e;
  std::filesystem::create_directories(chemin, e);
  if (e) return ErreurSysteme{e.value(), GenreErreur::Autre, erreur_systeme(e)};
  return std::nullopt;
}

std::variant<DossierOuvert, ErreurSysteme> DossierOuvert::ouvrir(const std::filesystem::path& chemin,
                                                                 bool lien_final_refuse) {
  const int drapeaux = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (lien_final_refuse ? O_NOFOLLOW : 0);
  int fd = ouvrir_dans(AT_FDCWD, chemin.c_str(), drapeaux);
  if (fd < 0 && errno == ENAMETOOLONG) fd = ouvrir_long(chemin.native(), drapeaux);
  if (fd < 0) return erreur_systeme_de(errno);
  return DossierOuvert(fd, chemin);
}

DossierOuvert::DossierOuvert(std::intptr_t poignee, std::filesystem::path chemin)
    : etat_(std::make_shared<const Etat>(static_cast<int>(poignee), std::move(chemin))) {}

const std::filesystem::path& DossierOuvert::chemin() const {
  static const std::filesystem::path aucun;
  return etat_ ? etat_->chemin : aucun;
}

std::intptr_t DossierOuvert::poignee() const { return etat_ ? etat_->fd : -1; }

namespace {

void remplir(EntreeLue& e, const struct stat& st) {
  if (S_ISREG(st.st_mode)) {
    e.type = TypeEntree::Fichier;
    e.taille = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    e.mtime = secondes_date_fichier(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  } else if (S_ISDIR(st.st_mode)) {
    e.type = TypeEntree::Dossier;
  } else if (S_ISLNK(st.st_mode)) {
    e.type = TypeEntree::Lien;
  } else {
    e.type = TypeEntree::Autre;
  }
}

}  // namespace

namespace {

// Calls `entree(nom, type)` for each entry of the folder but "." and "..", type as the folder gives it.
template <typename Fn>
std::optional<ErreurSysteme> lire_entrees(int fd, Fn&& entree) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return erreur_systeme_de(errno);
  alignas(struct dirent64) char tampon[32 * 1024];
  for (;;) {
    const ssize_t n = ::getdents64(fd, tampon, sizeof tampon);
    if (n < 0) {
      if (errno == EINTR) continue;
      return erreur_systeme_de(errno);
    }
    if (n == 0) return std::nullopt;
    for (ssize_t pos = 0; pos < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(tampon + pos);
      pos += d->d_reclen;
      const char* nom = d->d_name;
      if (nom[0] == '.' && (nom[1] == '\0' || (nom[1] == '.' && nom[2] == '\0'))) continue;
      entree(nom, d->d_type);
    }
  }
}

}  // namespace

std::variant<std::vector<EntreeLue>, ErreurSysteme> DossierOuvert::entrees() const {
  const int fd = etat_->fd;
  std::vector<EntreeLue> entrees;
  auto erreur = lire_entrees(fd, [&](const char* nom, unsigned char type) {
    EntreeLue e;
    // The kind the folder gives is enough for what is not a regular file: neither a folder nor a
    // link needs its size, and what is neither is left out by every caller.
    switch (type) {
      case DT_DIR: e.type = TypeEntree::Dossier; break;
      case DT_LNK: e.type = TypeEntree::Lien; break;
      case DT_REG:
      case DT_UNKNOWN: {
        struct stat st {};
        if (::fstatat(fd, nom, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        remplir(e, st);
        break;
      }
      default: e.type = TypeEntree::Autre; break;
    }
    e.nom.assign(nom);
    entrees.push_back(std::move(e));
  });
  // A listing that fails part of the way (an unreadable block of a dying disk) keeps what came before.
  if (erreur && entrees.empty()) return *erreur;
  return entrees;
}

std::variant<std::vector<NomNatif>, ErreurSysteme> DossierOuvert::noms() const {
  std::vector<NomNatif> noms;
  auto erreur = lire_entrees(etat_->fd, [&](const char* nom, unsigned char) { noms.emplace_back(nom); });
  if (erreur) return *erreur;
  return noms;
}

std::optional<AttributsFichier> DossierOuvert::attributs(const NomNatif& nom) const {
  struct stat st {};
  if (::fstatat(etat_->fd, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return attributs_de_stat(st);
}

std::optional<TailleEtDate> DossierOuvert::taille_et_date(const NomNatif& nom) const {
  struct stat st {};
  if (::fstatat(etat_->fd, nom.c_str(), &st, 0) != 0) return std::nullopt;
  TailleEtDate t;
  t.fichier = S_ISREG(st.st_mode);
  t.taille = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  t.mtime = secondes_date_fichier(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return t;
}

#endif
