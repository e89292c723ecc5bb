#include "plateforme/systeme.h"

#include <fmt/format.h>

#include "plateforme/plateforme.h"

std::string erreur_systeme(const std::error_code& code) {
  // The system's own codes (errno on Linux, GetLastError's on Windows); any other is said by its category.
  if (code.category() == std::system_category() || (sous_linux && code.category() == std::generic_category()))
    return erreur_systeme(code.value());
  return fmt::format("{} (os error {})", code.message(), code.value());
}

std::string texte_derniere_erreur() { return erreur_systeme(derniere_erreur_systeme()); }
