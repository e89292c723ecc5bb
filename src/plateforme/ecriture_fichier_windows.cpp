#ifdef _WIN32

#include "plateforme/ecriture_fichier.h"

#include <fmt/format.h>

#include "plateforme/plateforme.h"
#include "socle/utf8.h"

// Not written yet for Windows (write beside, then replace in one step; overwrite with zeros): refused.
Resultat<void> remplacer_fichier(const std::filesystem::path& chemin, std::string_view) {
  return Erreur{fmt::format("Écriture impossible ({}) : {}", texte_chemin(chemin), texte_non_disponible)};
}

Resultat<void> effacer_fichier_secret(const std::filesystem::path& chemin) {
  return Erreur{fmt::format("Effacement impossible ({}) : {}", texte_chemin(chemin), texte_non_disponible)};
}

#endif
