// A failing disk for the Linux tests: a file system served by the test itself through FUSE, seen by this
// process alone, whose folders may stop being listed part of the way with an input/output error (a dying
// disk's unreadable directory block). `monter` is false when FUSE or the rights are missing.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace kvt_test {

class DisqueDefaillant {
 public:
  static constexpr std::uint64_t racine = FUSE_ROOT_ID;
  // Before the mount: a folder whose listing fails after `coupe` entries, or a file; its number.
  std::uint64_t dossier(std::uint64_t parent, std::string nom, std::size_t coupe = SIZE_MAX) {
    return ajouter(parent, std::move(nom), true, {}, coupe);
  }
  std::uint64_t fichier(std::uint64_t parent, std::string nom, std::string contenu) {
    return ajouter(parent, std::move(nom), false, std::move(contenu), SIZE_MAX);
  }
  // "Documents" whose listing fails after three entries: the folder "Photos" (with "vacances.jpg", 4 bytes),
  // "lettre.txt" (13 bytes) and "facture.pdf" (4 bytes) come before the failure, "au-dela.txt" after it.
  void documents_coupes() {
    const auto documents = dossier(racine, "Documents", 3);
    const auto photos = dossier(documents, "Photos");
    fichier(photos, "vacances.jpg", "jpeg");
    fichier(documents, "lettre.txt", "Chère Madame");
    fichier(documents, "facture.pdf", "%PDF");
    fichier(documents, "au-dela.txt", "derrière le bloc illisible");
  }
  bool monter(const std::filesystem::path& point) {
    static const bool isole =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!isole || (fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC)) < 0) return false;
    const std::string options = "fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=0,group_id=0";
    if (::mount("kvt_essai", point.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return false;
    point_ = point;
    fil_ = std::thread([this] { servir(); });
    return true;
  }
  ~DisqueDefaillant() {
    if (!point_.empty()) ::umount2(point_.c_str(), MNT_DETACH);
    arret_ = true;
    if (fil_.joinable()) fil_.join();
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  struct Noeud {
    std::string nom;
    bool dossier = true;
    std::string contenu{};
    std::vector<std::uint64_t> enfants{};
    std::size_t coupe = SIZE_MAX;
  };
  std::uint64_t ajouter(std::uint64_t parent, std::string nom, bool dossier, std::string contenu, std::size_t coupe) {
    noeuds_.push_back(Noeud{std::move(nom), dossier, std::move(contenu), {}, coupe});
    noeuds_[parent].enfants.push_back(noeuds_.size() - 1);
    return noeuds_.size() - 1;
  }
  void attributs(std::uint64_t n, fuse_attr& a) const {
    a = fuse_attr{};
    a.ino = n;
    a.size = noeuds_[n].contenu.size();
    a.mtime = a.ctime = a.atime = 1700000000;
    a.mode = noeuds_[n].dossier ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    a.nlink = 1;
  }
  void repondre(std::uint64_t unique, int erreur, const void* donnees = nullptr, std::size_t taille = 0) {
    std::vector<char> r(sizeof(fuse_out_header) + taille);
    const fuse_out_header h{static_cast<std::uint32_t>(r.size()), -erreur, unique};
    std::memcpy(r.data(), &h, sizeof h);
    if (taille) std::memcpy(r.data() + sizeof h, donnees, taille);
    (void)!::write(fd_, r.data(), r.size());
  }
  template <typename T>
  void repondre_avec(std::uint64_t unique, const T& t) { repondre(unique, 0, &t, sizeof t); }

  void servir() {
    std::vector<char> tampon(FUSE_MIN_READ_BUFFER + 2 * 1024 * 1024);
    while (!arret_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t lu = ::read(fd_, tampon.data(), tampon.size());
      if (lu < 0 && (errno == EINTR || errno == ENOENT)) continue;
      if (lu < static_cast<ssize_t>(sizeof(fuse_in_header))) return;  // unmounted
      fuse_in_header h;
      std::memcpy(&h, tampon.data(), sizeof h);
      const char* corps = tampon.data() + sizeof h;
      fuse_read_in lire{};
      std::memcpy(&lire, corps, std::min<std::size_t>(sizeof lire, lu - sizeof h));
      switch (h.opcode) {
        case FUSE_INIT: {
          fuse_init_in in;
          std::memcpy(&in, corps, sizeof in);
          fuse_init_out out{};
          out.major = FUSE_KERNEL_VERSION;
          out.minor = std::min<std::uint32_t>(in.minor, FUSE_KERNEL_MINOR_VERSION);
          out.max_readahead = in.max_readahead;
          out.max_write = 128 * 1024;
          repondre_avec(h.unique, out);
          break;
        }
        case FUSE_LOOKUP: {
          fuse_entry_out out{};
          for (auto e : noeuds_[h.nodeid].enfants)
            if (noeuds_[e].nom == corps) out.nodeid = e;
          if (!out.nodeid) {
            repondre(h.unique, ENOENT);
            break;
          }
          attributs(out.nodeid, out.attr);
          repondre_avec(h.unique, out);
          break;
        }
        case FUSE_GETATTR: {
          fuse_attr_out out{};
          attributs(h.nodeid, out.attr);
          repondre_avec(h.unique, out);
          break;
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
          fuse_open_out out{};
          out.fh = h.nodeid;
          repondre_avec(h.unique, out);
          break;
        }
        case FUSE_READDIR: {
          const Noeud& d = noeuds_[lire.fh];
          if (lire.offset >= d.coupe && lire.offset < d.enfants.size()) {
            repondre(h.unique, EIO);
            break;
          }
          std::vector<char> sortie;
          for (std::size_t i = lire.offset; i < d.enfants.size() && i < d.coupe; ++i) {
            const Noeud& e = noeuds_[d.enfants[i]];
            std::vector<char> entree(FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + e.nom.size()), 0);
            if (sortie.size() + entree.size() > lire.size) break;
            const std::uint64_t debut[2] = {d.enfants[i], i + 1};
            const std::uint32_t suite[2] = {static_cast<std::uint32_t>(e.nom.size()), e.dossier ? DT_DIR : DT_REG};
            std::memcpy(entree.data(), debut, sizeof debut);  // ino, off, namelen, type: fuse_dirent
            std::memcpy(entree.data() + sizeof debut, suite, sizeof suite);
            std::memcpy(entree.data() + FUSE_NAME_OFFSET, e.nom.data(), e.nom.size());
            sortie.insert(sortie.end(), entree.begin(), entree.end());
          }
          repondre(h.unique, 0, sortie.data(), sortie.size());
          break;
        }
        case FUSE_READ: {
          const std::string& c = noeuds_[lire.fh].contenu;
          const std::size_t debut = std::min<std::size_t>(lire.offset, c.size());
          repondre(h.unique, 0, c.data() + debut, std::min<std::size_t>(lire.size, c.size() - debut));
          break;
        }
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR: repondre(h.unique, 0); break;
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT: break;
        default: repondre(h.unique, ENOSYS); break;
      }
    }
  }

  std::vector<Noeud> noeuds_ = std::vector<Noeud>(2);  // 1: the root
  std::filesystem::path point_;
  int fd_ = -1;
  std::thread fil_;
  std::atomic<bool> arret_{false};
};

}  // namespace kvt_test
