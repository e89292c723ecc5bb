/*
 * Formats the broken-down local time; a result longer than 127 bytes, or an empty one, gives an
 * empty string.
 */
#include "plateforme/heure_locale.h"

#include "plateforme/interne.h"

std::string heure_locale(const char* format) {
  const auto local = temps_local_maintenant();
  if (!local) return {};
  char tampon[128];
  const std::size_t n = std::strftime(tampon, sizeof tampon, format, &*local);
  return std::string(tampon, n);
}
