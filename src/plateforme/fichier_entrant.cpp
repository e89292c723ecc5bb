/*
 * Platform-independent part of reading outside input. lire_fichier_entrant wraps
 * lire_entree_bornee and turns its refusal into an Erreur; the Erreur's kind marks links, folders
 * and non-files as refused entries. copier_fichier_entrant opens the source with
 * ouvrir_lecture_entrante and checks its size. It then streams the source in 1 MiB blocks into a
 * FichierPartiel, which is renamed into place only after every block is written.
 */
#include "plateforme/fichier_entrant.h"

#include <memory>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "plateforme/fichier_partiel.h"
#include "plateforme/interne.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

std::string texte_trop_grand(std::uint64_t taille, std::uint64_t taille_max) {
  return fmt::format("fichier trop grand ({} octets, au plus {})", taille, taille_max);
}

Resultat<std::string> lire_fichier_entrant(const fs::path& chemin, std::uint64_t taille_max) {
  auto lu = lire_entree_bornee(chemin, taille_max);
  if (auto* refus = std::get_if<RefusEntree>(&lu)) {
    // Absent, TropGrand and Systeme all become GenreErreur::Autre.
    const bool refusee = refus->motif == MotifRefusEntree::Lien || refus->motif == MotifRefusEntree::Dossier ||
                         refus->motif == MotifRefusEntree::PasUnFichier;
    return Erreur{std::move(refus->texte), refusee ? GenreErreur::EntreeRefusee : GenreErreur::Autre};
  }
  return std::move(std::get<std::string>(lu));
}

Resultat<void> copier_fichier_entrant(const fs::path& source, const fs::path& cible, std::uint64_t taille_max,
                                      const std::optional<Proprietaire>& pour) {
  auto echec = [](const fs::path& chemin, const std::string& texte) {
    return Erreur{fmt::format("{} : {}", texte_chemin(chemin), texte)};
  };
  auto ouverture = ouvrir_lecture_entrante(source);
  if (auto* erreur = std::get_if<ErreurSysteme>(&ouverture)) return echec(source, erreur->texte);
  auto& entree = *std::get<std::unique_ptr<SourceOctets>>(ouverture);
  // The size is checked before any target is created, so an oversized source leaves nothing
  // behind.
  const auto taille = taille_fichier_ouvert(*entree.poignee_fichier());
  if (!taille) return echec(source, texte_derniere_erreur());
  if (*taille > taille_max) return echec(source, texte_trop_grand(*taille, taille_max));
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
    // A read of zero bytes marks the end of the source.
    if (bloc.lus == 0) break;
    total += bloc.lus;
    // The limit is checked again against the bytes really read, since the file can grow after its
    // size was taken. With a limit of 10, the failure comes on the block that carries the total
    // past 10.
    if (total > taille_max) return echec(source, texte_trop_grand(total, taille_max));
    if (auto erreur = partiel.ecrire(std::span<const unsigned char>(tampon.get(), bloc.lus)))
      return echec(cible, erreur->texte);
  }
  if (auto erreur = partiel.renommer(0)) return echec(cible, erreur->texte);
  return succes();
}
