#include "plateforme/dossier_ouvert.h"

#include <system_error>

#include "plateforme/systeme.h"

namespace fs = std::filesystem;

std::variant<DossierOuvert, ErreurSysteme> preparer_dossier(const fs::path& chemin) {
  auto ouverture = DossierOuvert::ouvrir(chemin);
  if (std::holds_alternative<DossierOuvert>(ouverture)) return ouverture;
  std::error_code e;
  fs::create_directories(chemin, e);
  if (e) return ErreurSysteme{e.value(), GenreErreur::Autre, erreur_systeme(e)};
  return DossierOuvert::ouvrir(chemin);
}
