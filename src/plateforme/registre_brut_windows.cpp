/*
 * Gives the raw reader a value's bytes from the registry's 64-bit view and drops its type. Read
 * failures pass through unchanged.
 */
#ifdef _WIN32

#include "plateforme/registre_brut.h"

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"
#include "plateforme/registre.h"

Resultat<std::vector<unsigned char>> valeur_brute_systeme(std::string_view cle, std::string_view nom) {
  auto v = lire_valeur_registre_systeme(cle, nom, VueRegistre::Bits64);
  if (!v) return v.erreur();
  return std::move(v->octets);
}

#endif
