#include "reglages/comptes_courriel.h"

#include "commun/json.h"
#include "commun/lecture.h"

std::vector<Compte> lire_comptes_courriel(const std::filesystem::path& dossier) {
  auto texte = lire_fichier_entier(dossier / "reglages" / "comptes-courriel.json");
  if (!texte) return {};
  auto comptes = lire_json<std::vector<Compte>>(*texte);
  if (!comptes) return {};
  return std::move(*comptes);
}
