#include "plateforme/registre.h"

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"

namespace {

Fournisseur<FournisseurRegistre>& fournisseur_registre() {
  static Fournisseur<FournisseurRegistre> f(registre_systeme());
  return f;
}

}  // namespace

Resultat<std::vector<std::string>> sous_cles_registre(std::string_view cle) {
  auto f = fournisseur_registre().actuel();
  if (!f.sous_cles) return Erreur{texte_non_disponible};
  return f.sous_cles(cle);
}

Resultat<std::string> valeur_texte_registre(std::string_view cle, std::string_view nom) {
  auto f = fournisseur_registre().actuel();
  if (!f.valeur_texte) return Erreur{texte_non_disponible};
  return f.valeur_texte(cle, nom);
}

GardeFournisseur<FournisseurRegistre> fixer_fournisseur_registre(FournisseurRegistre f) {
  return GardeFournisseur<FournisseurRegistre>(fournisseur_registre(), std::move(f));
}
