/*
 * Supplies the registry readers on systems without a registry. Both readers answer the "not
 * available" error for any key, name or view.
 */
#include "plateforme/registre.h"

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"

// No registry on this system.
FournisseurRegistre registre_systeme() {
  return FournisseurRegistre{
      [](std::string_view, VueRegistre) -> Resultat<std::vector<std::string>> { return Erreur{texte_non_disponible}; },
      [](std::string_view, std::string_view, VueRegistre) -> Resultat<std::string> {
        return Erreur{texte_non_disponible};
      },
  };
}
