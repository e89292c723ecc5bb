/*
 * Turns the digest map into JSON text and reads it back from a folder, bounding the file's size
 * and the memory its parsed entries may take.
 */
#include "elements/controle.h"

#include "commun/json.h"
#include "plateforme/fichier_entrant.h"

Resultat<std::string> ecrire_controle(const Controle& controle) { return ecrire_json(controle); }

std::optional<Controle> lire_controle(const std::filesystem::path& dossier) {
  auto texte = lire_fichier_entrant(dossier / nom_fichier_controle, taille_max_controle);
  // An unreadable or oversized file gives no map.
  if (!texte) return std::nullopt;
  // An entry of a digest takes about twice its text.
  auto controle = lire_json<Controle>(*texte, lecture_bornee(texte->size(), 3));
  if (!controle) return std::nullopt;
  return std::move(*controle);
}
