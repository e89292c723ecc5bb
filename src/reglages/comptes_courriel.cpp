#include "reglages/comptes_courriel.h"

#include "commun/json.h"
#include "plateforme/fichier_entrant.h"

std::vector<Compte> lire_comptes_courriel(const std::filesystem::path& dossier) {
  auto texte = lire_fichier_entrant(dossier / "reglages" / "comptes-courriel.json", taille_max_texte_entrant);
  if (!texte) return {};
  // Outside input: records take at most a few times their text; a text of tiny ones is refused.
  auto comptes = lire_json<std::vector<Compte>>(*texte, lecture_bornee(texte->size(), 3));
  if (!comptes) return {};
  return std::move(*comptes);
}
