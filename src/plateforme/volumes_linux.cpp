#include "plateforme/volumes.h"

#include <sys/statvfs.h>

#include <fmt/format.h>

#include "plateforme/systeme.h"

namespace {

Resultat<std::uint64_t> espace_libre_systeme(const std::filesystem::path& chemin) {
  struct statvfs s {};
  if (::statvfs(chemin.c_str(), &s) != 0)
    return Erreur{fmt::format("Espace libre illisible ({}) : {}", chemin.string(), texte_derniere_erreur())};
  return static_cast<std::uint64_t>(s.f_bavail) * static_cast<std::uint64_t>(s.f_frsize);
}

Fournisseur<FournisseurVolumes>& fournisseur_volumes() {
  // No drive letters on this system.
  static Fournisseur<FournisseurVolumes> f(
      FournisseurVolumes{[] { return std::vector<Lecteur>{}; }, espace_libre_systeme});
  return f;
}

}  // namespace

std::vector<Lecteur> lecteurs_presents() {
  auto f = fournisseur_volumes().actuel();
  return f.lecteurs ? f.lecteurs() : std::vector<Lecteur>{};
}

Resultat<std::uint64_t> espace_libre(const std::filesystem::path& chemin) {
  auto f = fournisseur_volumes().actuel();
  if (!f.espace_libre) return espace_libre_systeme(chemin);
  return f.espace_libre(chemin);
}

GardeFournisseur<FournisseurVolumes> fixer_fournisseur_volumes(FournisseurVolumes f) {
  return GardeFournisseur<FournisseurVolumes>(fournisseur_volumes(), std::move(f));
}
