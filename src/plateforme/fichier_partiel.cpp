#include "plateforme/fichier_partiel.h"

#include <utility>

namespace fs = std::filesystem;

FichierPartiel::FichierPartiel(fs::path cible, fs::path chemin, FichierEcriture fichier)
    : cible_(std::move(cible)), chemin_(std::move(chemin)), fichier_(std::move(fichier)) {}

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

void FichierPartiel::laisser() { fini_ = true; }
