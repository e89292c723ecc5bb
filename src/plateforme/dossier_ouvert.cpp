#include "plateforme/dossier_ouvert.h"

namespace fs = std::filesystem;

std::variant<DossierOuvert, ErreurSysteme> preparer_dossier(const fs::path& chemin) {
  auto ouverture = DossierOuvert::ouvrir(chemin);
  if (std::holds_alternative<DossierOuvert>(ouverture)) return ouverture;
  if (auto erreur = creer_dossiers(chemin)) return std::move(*erreur);
  return DossierOuvert::ouvrir(chemin);
}
