#include "restauration/garde_maison.h"

#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"

namespace fs = std::filesystem;

namespace {

// The path without "." and ".." pieces nor a final separator, so that one folder has one text.
fs::path forme_simple(const fs::path& chemin) {
  fs::path p = chemin.lexically_normal();
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  return p;
}

}  // namespace

GardeMaison garder_maison(const fs::path& maison) {
  GardeMaison garde;
  garde.maison = forme_simple(maison);
  garde.proprietaire = proprietaire_autre(maison);
  return garde;
}

Resultat<void> copier_dans_maison(GardeMaison& garde, const fs::path& source, const fs::path& cible,
                                  std::uint64_t taille_max) {
  {
    IdentiteFichiers identite(garde.proprietaire);
    if (auto refus = lien_refuse(garde, cible.parent_path())) return Erreur{*refus};
    if (auto cree = creer_dossier(cible.parent_path()); !cree) return cree.erreur();
  }
  return copier_fichier_entrant(source, cible, taille_max, garde.proprietaire);
}

void ceder_au_proprietaire(const GardeMaison& garde, const fs::path& dossier) {
  if (garde.proprietaire) donner_arbre_a(dossier, *garde.proprietaire);
}

std::optional<std::string> lien_refuse(GardeMaison& garde, const fs::path& dossier) {
  if (!garde.proprietaire) return std::nullopt;
  const fs::path simple = forme_simple(dossier);
  if (garde.dossiers_admis.contains(simple)) return std::nullopt;
  const fs::path relatif = simple.lexically_relative(garde.maison);
  if (relatif.empty() || *relatif.begin() == "..") return std::nullopt;

  fs::path courant = garde.maison;
  std::vector<fs::path> vus;
  for (const auto& composant : relatif) {
    if (composant.empty() || composant == ".") continue;
    courant /= composant;
    const auto attributs = attributs_fichier(courant);
    if (!attributs) break;  // made by the restore from here on
    vus.push_back(courant);
    if (!attributs->lien) continue;
    std::error_code e;
    const fs::path vise = fs::canonical(courant, e);
    if (e) return fmt::format("{} : lien non suivi ({})", texte_chemin(courant), erreur_systeme(e));
    const auto proprietaire = proprietaire_de(vise);
    if (!proprietaire || proprietaire->uid != garde.proprietaire->uid)
      return fmt::format("{} : lien vers {}, qui n'appartient pas au propriétaire de la maison : non suivi",
                         texte_chemin(courant), texte_chemin(vise));
  }
  // Folders made later by the restore are its own: only those that exist now are remembered.
  garde.dossiers_admis.insert(vus.begin(), vus.end());
  return std::nullopt;
}
