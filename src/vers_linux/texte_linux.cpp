/*
 * Joins a command's outputs into one short journal text.
 */
#include "vers_linux/texte_linux.h"

#include "socle/utf8.h"

std::string resume_sortie(std::string_view sortie, std::string_view erreur, std::size_t n) {
  std::string tout(sortie);
  // Error output follows standard output with no separator.
  tout += erreur;
  return std::string(premiers_caracteres(rogner(tout), n));
}
