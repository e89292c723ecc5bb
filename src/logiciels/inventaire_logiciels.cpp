#include "logiciels/inventaire_logiciels.h"

#include "logiciels/nom_logiciel.h"

namespace {

bool commence_par(std::string_view texte, std::string_view debut) {
  return texte.size() >= debut.size() && texte.substr(0, debut.size()) == debut;
}

}  // namespace

std::vector<LogicielRegistre> filtrer_manuels(const std::vector<LogicielRegistre>& registre,
                                              const std::vector<std::string>& cles_winget) {
  std::vector<LogicielRegistre> manuels;
  for (const auto& l : registre) {
    if (l.bruit) continue;
    std::string cle = cle_nom_logiciel(l.nom);
    bool couvert = false;
    for (const auto& w : cles_winget) {
      if (cle == w || (w.size() > 4 && (commence_par(cle, w) || commence_par(w, cle)))) {
        couvert = true;
        break;
      }
    }
    if (!couvert) manuels.push_back(l);
  }
  return manuels;
}
