#include "elements/manifeste.h"

#include <fmt/format.h>

#include "plateforme/fichier_entrant.h"
#include "commun/texte.h"

Resultat<std::string> ecrire_manifeste(const Manifeste& manifeste) { return ecrire_json(manifeste); }

Resultat<Manifeste> decoder_manifeste(std::string_view texte) { return lire_json<Manifeste>(texte); }

Resultat<ManElement> decoder_man_element(std::string_view texte) { return lire_json<ManElement>(texte); }

Resultat<Manifeste> lire_manifeste(const std::filesystem::path& dossier) {
  // Never through a link, never a pipe or a device, never a huge file read whole.
  auto texte = lire_fichier_entrant(dossier / nom_fichier_manifeste, taille_max_texte_entrant);
  if (!texte || !utf8_valide(*texte))
    return Erreur{"Ce dossier ne contient pas de migration complète (manifest.json absent)."};
  auto manifeste = decoder_manifeste(*texte);
  if (!manifeste) return Erreur{fmt::format("manifest.json illisible : {}", manifeste.texte_erreur())};
  return manifeste;
}
