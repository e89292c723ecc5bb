#include "plateforme/dialogue_systeme.h"

#include "plateforme/plateforme.h"

Resultat<std::optional<std::filesystem::path>> dialogue_systeme(const DemandeDialogueSysteme&) {
  return Erreur{texte_non_disponible};
}
