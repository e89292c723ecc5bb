#include "plateforme/fichier_partiel.h"

#include <utility>

namespace fs = std::filesystem;

FichierPartiel::FichierPartiel(DossierOuvert dossier, NomNatif nom, NomNatif nom_partiel, FichierEcriture fichier)
    : dossier_(std::move(dossier)),
      nom_(std::move(nom)),
      nom_partiel_(std::move(nom_partiel)),
      fichier_(std::move(fichier)) {}

std::variant<FichierPartiel, ErreurSysteme> FichierPartiel::creer(const fs::path& cible) {
  const fs::path parent = cible.parent_path();
  auto dossier = DossierOuvert::ouvrir(parent.empty() ? fs::path(".") : parent);
  if (auto* erreur = std::get_if<ErreurSysteme>(&dossier)) return *erreur;
  return creer_dans(std::get<DossierOuvert>(dossier), cible.filename().native());
}

FichierPartiel::FichierPartiel(FichierPartiel&& autre) noexcept
    : dossier_(autre.dossier_),
      nom_(std::move(autre.nom_)),
      nom_partiel_(std::move(autre.nom_partiel_)),
      fichier_(std::move(autre.fichier_)),
      fini_(autre.fini_) {
  autre.fini_ = true;
}

FichierPartiel& FichierPartiel::operator=(FichierPartiel&& autre) noexcept {
  if (this != &autre) {
    supprimer();
    dossier_ = autre.dossier_;
    nom_ = std::move(autre.nom_);
    nom_partiel_ = std::move(autre.nom_partiel_);
    fichier_ = std::move(autre.fichier_);
    fini_ = autre.fini_;
    autre.fini_ = true;
  }
  return *this;
}

FichierPartiel::~FichierPartiel() { supprimer(); }

void FichierPartiel::laisser() { fini_ = true; }
