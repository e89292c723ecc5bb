#include "plateforme/registre_brut.h"

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"

// No registry on this system.
Resultat<std::vector<unsigned char>> valeur_brute_systeme(std::string_view, std::string_view) {
  return Erreur{texte_non_disponible};
}
