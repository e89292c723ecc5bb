#ifdef _WIN32

#include "plateforme/fichier_exclusif.h"

#include <fmt/format.h>

#include "plateforme/plateforme.h"
#include "socle/utf8.h"

// Not written yet for Windows (created new, readable by its owner only): refused.
Resultat<void> creer_fichier_exclusif(const std::filesystem::path& chemin, std::string_view) {
  return Erreur{fmt::format("Écriture impossible ({}) : {}", texte_chemin(chemin), texte_non_disponible)};
}

#endif
