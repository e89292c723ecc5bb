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

int derniere_erreur_systeme() { return errno; }
