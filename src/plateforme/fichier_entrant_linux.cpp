#include "plateforme/fichier_entrant.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <variant>

#include <fmt/format.h>

#include "plateforme/fichier_partiel.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* texte_lien = "lien symbolique refusé";
constexpr const char* texte_pas_un_fichier = "pas un fichier ordinaire";
ErreurSysteme lien_refuse() { return ErreurSysteme{ELOOP, GenreErreur::EntreeRefusee, texte_lien}; }
// A folder is said as the system says it.
ErreurSysteme pas_un_fichier(mode_t mode) {
  if (S_ISDIR(mode)) return ErreurSysteme{EISDIR, GenreErreur::EntreeRefusee, erreur_systeme(EISDIR)};
  return ErreurSysteme{EINVAL, GenreErreur::EntreeRefusee, texte_pas_un_fichier};
}
std::string texte_trop_grand(std::uint64_t taille, std::uint64_t taille_max) {
  return fmt::format("fichier trop grand ({} octets, au plus {})", taille, taille_max);
}

class FichierEntrant final : public SourceOctets {
 public:
  explicit FichierEntrant(int fd) : fd_(fd) {}
  ~FichierEntrant() override { ::close(fd_); }
  FichierEntrant(const FichierEntrant&) = delete;
  FichierEntrant& operator=(const FichierEntrant&) = delete;

  LectureBloc lire(std::span<unsigned char> tampon) override {
    for (;;) {
      const ssize_t n = ::read(fd_, tampon.data(), tampon.size());
      if (n >= 0) return LectureBloc{static_cast<std::size_t>(n), std::nullopt};
      if (errno == EINTR) continue;
      return LectureBloc{0, erreur_systeme_de(errno)};
    }
  }
  std::optional<PoigneeSysteme> poignee_fichier() const override { return fd_; }

 private:
  int fd_;
};

}  // namespace

OuvertureLecture ouvrir_lecture_entrante(const fs::path& chemin) {
  // The name's own kind first: a device or a pipe is not even opened.
  struct stat st {};
  if (::lstat(chemin.c_str(), &st) != 0) return erreur_systeme_de(errno);
  if (S_ISLNK(st.st_mode)) return lien_refuse();
  if (!S_ISREG(st.st_mode)) return pas_un_fichier(st.st_mode);
  int fd;
  do {
    // Without waiting: what was swapped in since may be a pipe with no writer.
    fd = ::open(chemin.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ELOOP ? lien_refuse() : erreur_systeme_de(errno);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int code = errno;
    ::close(fd);
    return S_ISREG(st.st_mode) ? erreur_systeme_de(code) : pas_un_fichier(st.st_mode);
  }
  return std::unique_ptr<SourceOctets>(new FichierEntrant(fd));
}

bool lecture_refusee(const ErreurSysteme& erreur) { return erreur.genre == GenreErreur::EntreeRefusee; }

std::variant<std::string, RefusEntree> lire_entree_bornee(const fs::path& chemin, std::uint64_t taille_max) {
  auto refus = [](const ErreurSysteme& e) {
    MotifRefusEntree motif = MotifRefusEntree::Systeme;
    if (e.code == ENOENT || e.code == ENOTDIR)
      motif = MotifRefusEntree::Absent;
    else if (e.genre == GenreErreur::EntreeRefusee)
      motif = e.code == ELOOP ? MotifRefusEntree::Lien
                              : e.code == EISDIR ? MotifRefusEntree::Dossier : MotifRefusEntree::PasUnFichier;
    return RefusEntree{motif, e.texte, 0};
  };
  auto trop_grand = [&](std::uint64_t taille) {
    return RefusEntree{MotifRefusEntree::TropGrand, texte_trop_grand(taille, taille_max), taille};
  };
  auto ouverture = ouvrir_lecture_entrante(chemin);
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) return refus(*erreur);
  auto& source = *std::get<std::unique_ptr<SourceOctets>>(ouverture);
  struct stat st {};
  if (::fstat(static_cast<int>(*source.poignee_fichier()), &st) != 0) return refus(erreur_systeme_de(errno));
  const auto taille = static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);
  if (taille > taille_max) return trop_grand(taille);

  // Room for the whole file at once, and one byte to see its end; a file that grows meanwhile is
  // read on, up to the limit.
  std::string octets(static_cast<std::size_t>(taille) + 1, '\0');
  std::size_t lus = 0;
  for (;;) {
    if (lus == octets.size()) {
      if (lus > taille_max) return trop_grand(lus);
      octets.resize(std::min<std::uint64_t>(2 * octets.size(), taille_max + 1));
    }
    const LectureBloc bloc = source.lire(std::span<unsigned char>(
        reinterpret_cast<unsigned char*>(octets.data()) + lus, octets.size() - lus));
    if (bloc.erreur) return refus(*bloc.erreur);
    if (bloc.lus == 0) break;
    lus += bloc.lus;
  }
  if (lus > taille_max) return trop_grand(lus);
  octets.resize(lus);
  return octets;
}

Resultat<void> copier_fichier_entrant(const fs::path& source, const fs::path& cible, std::uint64_t taille_max,
                                      const std::optional<Proprietaire>& pour) {
  auto echec = [](const fs::path& chemin, const std::string& texte) {
    return Erreur{fmt::format("{} : {}", texte_chemin(chemin), texte)};
  };
  auto ouverture = ouvrir_lecture_entrante(source);
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) return echec(source, erreur->texte);
  auto& entree = *std::get<std::unique_ptr<SourceOctets>>(ouverture);
  struct stat st {};
  if (::fstat(static_cast<int>(*entree.poignee_fichier()), &st) != 0) return echec(source, erreur_systeme(errno));
  if (static_cast<std::uint64_t>(st.st_size) > taille_max)
    return echec(source, texte_trop_grand(static_cast<std::uint64_t>(st.st_size), taille_max));
  // Outlives the partial file, removed on every way out but the final move.
  IdentiteFichiers identite(pour);
  auto creation = FichierPartiel::creer(cible);
  if (auto* erreur = std::get_if<ErreurSysteme>(&creation)) return echec(cible, erreur->texte);
  auto& partiel = std::get<FichierPartiel>(creation);

  constexpr std::size_t taille_bloc = 1024 * 1024;
  auto tampon = std::make_unique<unsigned char[]>(taille_bloc);
  std::uint64_t total = 0;
  for (;;) {
    const LectureBloc bloc = entree.lire(std::span<unsigned char>(tampon.get(), taille_bloc));
    if (bloc.erreur) return echec(source, bloc.erreur->texte);
    if (bloc.lus == 0) break;
    total += bloc.lus;
    if (total > taille_max) return echec(source, texte_trop_grand(total, taille_max));
    if (auto erreur = partiel.ecrire(std::span<const unsigned char>(tampon.get(), bloc.lus)))
      return echec(cible, erreur->texte);
  }
  if (auto erreur = partiel.renommer(0)) return echec(cible, erreur->texte);
  return succes();
}
