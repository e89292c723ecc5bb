#ifdef _WIN32

#include "plateforme/fichier_entrant.h"

#include <fmt/format.h>

#include "plateforme/plateforme.h"
#include "socle/utf8.h"

// Not written yet for Windows (no reparse point followed, only regular files): refused.
OuvertureLecture ouvrir_lecture_entrante(const std::filesystem::path&) {
  return ErreurSysteme{120, GenreErreur::Autre, texte_non_disponible};
}

bool lecture_refusee(const ErreurSysteme& erreur) { return erreur.genre == GenreErreur::EntreeRefusee; }

Resultat<std::string> lire_fichier_entrant(const std::filesystem::path&, std::uint64_t) {
  return Erreur{texte_non_disponible};
}

Resultat<void> copier_fichier_entrant(const std::filesystem::path& source, const std::filesystem::path&,
                                      std::uint64_t) {
  return Erreur{fmt::format("{} : {}", texte_chemin(source), texte_non_disponible)};
}

#endif
