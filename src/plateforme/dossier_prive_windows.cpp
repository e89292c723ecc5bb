#ifdef _WIN32

#include "plateforme/dossier_prive.h"

#include <utility>

#include <fmt/format.h>

#include "plateforme/win32.h"

// Not written yet for Windows (a folder with an ACL for its owner alone): refused.
Resultat<void> creer_dossier_prive(const std::filesystem::path& chemin) {
  return Erreur{fmt::format("Impossible de créer {} : {}", texte_chemin(chemin), texte_non_disponible)};
}

VerrouDossier::VerrouDossier(VerrouDossier&& autre) noexcept
    : poignee(std::exchange(autre.poignee, poignee_absente)) {}

VerrouDossier& VerrouDossier::operator=(VerrouDossier&& autre) noexcept {
  if (this != &autre) {
    if (poignee != poignee_absente) CloseHandle(vers_handle(poignee));
    poignee = std::exchange(autre.poignee, poignee_absente);
  }
  return *this;
}

VerrouDossier::~VerrouDossier() {
  if (poignee != poignee_absente) CloseHandle(vers_handle(poignee));
}

std::optional<VerrouDossier> verrouiller_dossier_prive(const std::filesystem::path&) { return std::nullopt; }

#endif
