#ifdef _WIN32

#include "plateforme/registre_brut.h"

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"

// Not written yet for Windows: the read answers "not available".
Resultat<std::vector<unsigned char>> valeur_brute_systeme(std::string_view, std::string_view) {
  return Erreur{texte_non_disponible};
}

#endif
