#ifdef _WIN32

#include "plateforme/fichier_partiel.h"

#include "plateforme/plateforme.h"

// Not written yet for Windows (never through a reparse point; renamed over the target in one step):
// the creation is refused.

std::variant<FichierPartiel, ErreurSysteme> FichierPartiel::creer(const std::filesystem::path&) {
  return ErreurSysteme{120, GenreErreur::Autre, texte_non_disponible};
}

void FichierPartiel::supprimer() {
  (void)fichier_.fermer();
  fini_ = true;
}

std::optional<ErreurSysteme> FichierPartiel::renommer(double) {
  return ErreurSysteme{120, GenreErreur::Autre, texte_non_disponible};
}

#endif
