#include "nettoyeur/categorie.h"

#include <utility>

CategorieNettoyage nouvelle_categorie(std::string id, std::string groupe, std::string libelle, bool preselectionne) {
  CategorieNettoyage c;
  c.titre = libelle;
  c.programme = groupe;
  c.id = std::move(id);
  c.groupe = std::move(groupe);
  c.libelle = std::move(libelle);
  c.preselectionne = preselectionne;
  return c;
}

CategorieNettoyage avec_processus(CategorieNettoyage categorie, const std::vector<std::string>& noms) {
  categorie.processus = noms;
  return categorie;
}

std::vector<EmplacementNettoyage> sans_absents(std::vector<EmplacementNettoyage> emplacements) {
  std::vector<EmplacementNettoyage> gardes;
  gardes.reserve(emplacements.size());
  for (auto& e : emplacements)
    if (!std::holds_alternative<EmplacementAbsent>(e)) gardes.push_back(std::move(e));
  return gardes;
}
