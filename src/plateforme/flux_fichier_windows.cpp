#ifdef _WIN32

#include "plateforme/flux_fichier.h"

#include "plateforme/plateforme.h"

// Not written yet for Windows (reading with full sharing, a file held without sharing of kind
// FichierVerrouille, writing never through a reparse point): every opening is refused.

namespace {

ErreurSysteme flux_non_disponible() { return ErreurSysteme{120, GenreErreur::Autre, texte_non_disponible}; }

}  // namespace

OuvertureLecture ouvrir_lecture_systeme(const std::filesystem::path&) { return flux_non_disponible(); }

std::variant<FichierEcriture, ErreurSysteme> FichierEcriture::creer(const std::filesystem::path&) {
  return flux_non_disponible();
}

FichierEcriture::FichierEcriture(FichierEcriture&& autre) noexcept : poignee_(autre.poignee_) {
  autre.poignee_ = poignee_absente;
}

FichierEcriture& FichierEcriture::operator=(FichierEcriture&& autre) noexcept {
  if (this != &autre) {
    (void)fermer();
    poignee_ = autre.poignee_;
    autre.poignee_ = poignee_absente;
  }
  return *this;
}

FichierEcriture::~FichierEcriture() { (void)fermer(); }

std::optional<ErreurSysteme> FichierEcriture::ecrire(std::span<const unsigned char>) { return flux_non_disponible(); }

CopieNoyau FichierEcriture::copier_depuis(SourceOctets&, std::size_t) {
  return CopieNoyau{CopieNoyau::Etat::indisponible, 0, std::nullopt};
}

std::optional<ErreurSysteme> FichierEcriture::relire(std::uint64_t, std::span<unsigned char>) const {
  return flux_non_disponible();
}

std::optional<ErreurSysteme> FichierEcriture::fermer() {
  poignee_ = poignee_absente;
  return std::nullopt;
}

std::optional<TailleEtDate> taille_et_date(const std::filesystem::path&) { return std::nullopt; }

#endif
