/*
 * Sends drive listing and free-space queries through one provider, built at first use from the
 * system functions. Tests replace it through fixer_fournisseur_volumes.
 */
#include "plateforme/volumes.h"

#include "plateforme/interne.h"

namespace {

Fournisseur<FournisseurVolumes>& fournisseur_volumes() {
  static Fournisseur<FournisseurVolumes> f(FournisseurVolumes{lecteurs_systeme, espace_libre_systeme});
  return f;
}

}  // namespace

std::vector<Lecteur> lecteurs_presents() {
  auto f = fournisseur_volumes().actuel();
  return f.lecteurs ? f.lecteurs() : std::vector<Lecteur>{};
}

Resultat<std::uint64_t> espace_libre(const std::filesystem::path& chemin) {
  auto f = fournisseur_volumes().actuel();
  // A provider without a free-space function falls back to the system one, while one without a
  // drive list gives none.
  if (!f.espace_libre) return espace_libre_systeme(chemin);
  return f.espace_libre(chemin);
}

GardeFournisseur<FournisseurVolumes> fixer_fournisseur_volumes(FournisseurVolumes f) {
  return GardeFournisseur<FournisseurVolumes>(fournisseur_volumes(), std::move(f));
}
