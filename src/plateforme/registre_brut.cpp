/*
 * Reads a raw registry value through a reader that can be replaced. Each call takes the reader
 * current at that moment: the system one, or the one a guard from fixer_lecteur_valeur_brute put
 * in place.
 */
#include "plateforme/registre_brut.h"

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"

namespace {

Fournisseur<LecteurValeurBrute>& lecteur() {
  static Fournisseur<LecteurValeurBrute> f{LecteurValeurBrute(valeur_brute_systeme)};
  return f;
}

}  // namespace

Resultat<std::vector<unsigned char>> valeur_brute_registre(std::string_view cle, std::string_view nom) {
  auto f = lecteur().actuel();
  if (!f) return Erreur{texte_non_disponible};
  return f(cle, nom);
}

GardeFournisseur<LecteurValeurBrute> fixer_lecteur_valeur_brute(LecteurValeurBrute f) {
  return GardeFournisseur<LecteurValeurBrute>(lecteur(), std::move(f));
}
