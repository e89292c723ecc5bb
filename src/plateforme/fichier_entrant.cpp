#include "plateforme/fichier_entrant.h"

#include <utility>

namespace fs = std::filesystem;

Resultat<std::string> lire_fichier_entrant(const fs::path& chemin, std::uint64_t taille_max) {
  auto lu = lire_entree_bornee(chemin, taille_max);
  if (auto* refus = std::get_if<RefusEntree>(&lu)) {
    const bool refusee = refus->motif == MotifRefusEntree::Lien || refus->motif == MotifRefusEntree::Dossier ||
                         refus->motif == MotifRefusEntree::PasUnFichier;
    return Erreur{std::move(refus->texte), refusee ? GenreErreur::EntreeRefusee : GenreErreur::Autre};
  }
  return std::move(std::get<std::string>(lu));
}
