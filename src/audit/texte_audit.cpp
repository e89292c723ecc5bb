#include "audit/texte_audit.h"

std::vector<std::string_view> lignes_audit(std::string_view texte) {
  std::vector<std::string_view> lignes;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    std::size_t fin = texte.find('\n', debut);
    std::string_view ligne = texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    lignes.push_back(ligne);
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return lignes;
}
