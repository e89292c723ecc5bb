#include "plateforme/systeme.h"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

std::string erreur_systeme(int code) {
  char tampon[256];
  // GNU strerror_r returns the text, which may not be the buffer.
  const char* texte = strerror_r(code, tampon, sizeof tampon);
  return fmt::format("{} (os error {})", texte, code);
}

std::string erreur_systeme(const std::error_code& code) {
  if (code.category() == std::system_category() || code.category() == std::generic_category())
    return erreur_systeme(code.value());
  return fmt::format("{} (os error {})", code.message(), code.value());
}

int derniere_erreur_systeme() { return errno; }

std::string texte_derniere_erreur() { return erreur_systeme(derniere_erreur_systeme()); }
