#ifdef _WIN32

#include "plateforme/fichier_partiel.h"

#include <utility>

#include "plateforme/plateforme.h"

// Not written yet for Windows (never through a reparse point; renamed over the target in one step):
// the creation is refused.

FichierPartiel::FichierPartiel(std::filesystem::path cible, std::filesystem::path chemin, FichierEcriture fichier)
    : cible_(std::move(cible)), chemin_(std::move(chemin)), fichier_(std::move(fichier)) {}

std::variant<FichierPartiel, ErreurSysteme> FichierPartiel::creer(const std::filesystem::path&) {
  return ErreurSysteme{120, GenreErreur::Autre, texte_non_disponible};
}

FichierPartiel::FichierPartiel(FichierPartiel&& autre) noexcept
    : cible_(std::move(autre.cible_)),
      chemin_(std::move(autre.chemin_)),
      fichier_(std::move(autre.fichier_)),
      fini_(autre.fini_) {
  autre.fini_ = true;
}

FichierPartiel& FichierPartiel::operator=(FichierPartiel&& autre) noexcept {
  if (this != &autre) {
    supprimer();
    cible_ = std::move(autre.cible_);
    chemin_ = std::move(autre.chemin_);
    fichier_ = std::move(autre.fichier_);
    fini_ = autre.fini_;
    autre.fini_ = true;
  }
  return *this;
}

FichierPartiel::~FichierPartiel() { supprimer(); }

void FichierPartiel::supprimer() {
  (void)fichier_.fermer();
  fini_ = true;
}

std::optional<ErreurSysteme> FichierPartiel::renommer(double) {
  return ErreurSysteme{120, GenreErreur::Autre, texte_non_disponible};
}

void FichierPartiel::laisser() { fini_ = true; }

#endif
