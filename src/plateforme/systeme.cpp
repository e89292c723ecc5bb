#include "plateforme/systeme.h"

#include <fmt/format.h>

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"

std::string erreur_systeme(const std::error_code& code) {
  // The system's own codes (errno on Linux, GetLastError's on Windows); a C library number (what the standard
  // library gives on Windows for some failures) is said as the system's own code for it; any other is said by
  // its category.
  if (code.category() == std::system_category()) return erreur_systeme(code.value());
  if (code.category() == std::generic_category())
    if (const auto systeme = code_systeme_de_errno(code.value())) return erreur_systeme(*systeme);
  return fmt::format("{} (os error {})", code.message(), code.value());
}

std::string texte_derniere_erreur() { return erreur_systeme(derniere_erreur_systeme()); }
