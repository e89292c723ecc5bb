/*
 * Linux side of reading outside input. ouvrir_lecture_entrante checks the name with lstat and
 * refuses links and non-regular files before opening. ouvrir_lecture_reguliere then opens with
 * O_NOFOLLOW and O_NONBLOCK and checks the open descriptor again. lire_entree_bornee builds on
 * that: it maps each failure to a MotifRefusEntree and reads the whole file into a string bounded
 * by the limit.
 */
#include "plateforme/fichier_entrant.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <variant>

#include <fmt/format.h>

#include "plateforme/descripteur_lu_linux.h"
#include "plateforme/interne.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* texte_lien = "lien symbolique refusé";
// ELOOP is the code O_NOFOLLOW gives for a final link. A refused link keeps that code, so
// lire_entree_bornee can tell it apart.
ErreurSysteme lien_refuse() { return ErreurSysteme{ELOOP, GenreErreur::EntreeRefusee, texte_lien}; }
// A folder is said as the system says it.
ErreurSysteme pas_un_fichier(mode_t mode) {
  if (S_ISDIR(mode)) return ErreurSysteme{EISDIR, GenreErreur::EntreeRefusee, erreur_systeme(EISDIR)};
  // Anything else that is not a regular file carries EINVAL with the shared text.
  return ErreurSysteme{EINVAL, GenreErreur::EntreeRefusee, texte_pas_un_fichier};
}

}  // namespace

OuvertureLecture ouvrir_lecture_reguliere(int dossier, const char* nom, bool suivre_lien) {
  int fd;
  do {
    // Without waiting: what was swapped in since may be a pipe with no writer.
    fd = ::openat(dossier, nom, O_RDONLY | (suivre_lien ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // With suivre_lien, ELOOP means a loop of links and is passed on as a system error, not a
  // refusal.
  if (fd < 0) return errno == ELOOP && !suivre_lien ? lien_refuse() : erreur_systeme_de(errno);
  // The open descriptor is checked again, with pas_un_fichier wording any refusal, since the name
  // may have changed after lstat.
  if (auto refus = garder_si_ordinaire(fd, pas_un_fichier)) return *refus;
  return std::unique_ptr<SourceOctets>(new DescripteurLu(fd, true));
}

OuvertureLecture ouvrir_lecture_entrante(const fs::path& chemin) {
  // The name's own kind first: a device or a pipe is not even opened.
  struct stat st {};
  if (::lstat(chemin.c_str(), &st) != 0) return erreur_systeme_de(errno);
  if (S_ISLNK(st.st_mode)) return lien_refuse();
  if (!S_ISREG(st.st_mode)) return pas_un_fichier(st.st_mode);
  return ouvrir_lecture_reguliere(AT_FDCWD, chemin.c_str(), false);
}

OuvertureLecture ouvrir_lecture_entrante_dans(const DossierOuvert& dossier, const NomNatif& nom) {
  // Opened relative to the folder's descriptor, so only nom is resolved and the folder's path is
  // not walked again.
  return ouvrir_lecture_reguliere(static_cast<int>(dossier.poignee()), nom.c_str(), false);
}

bool lecture_refusee(const ErreurSysteme& erreur) { return erreur.genre == GenreErreur::EntreeRefusee; }

std::variant<std::string, RefusEntree> lire_entree_bornee(const fs::path& chemin, std::uint64_t taille_max) {
  auto refus = [](const ErreurSysteme& e) {
    MotifRefusEntree motif = MotifRefusEntree::Systeme;
    // ENOTDIR counts as absent too: a part of the path that should be a folder is not one.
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
    // Example: a 100-byte file with a limit of 1000 starts with 101 bytes. If those fill, the
    // buffer doubles to 202, capped at 1001, and once 1001 bytes are read the file is too big.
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

std::optional<std::uint64_t> taille_fichier_ouvert(PoigneeSysteme poignee) {
  struct stat st {};
  if (::fstat(static_cast<int>(poignee), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);
}
