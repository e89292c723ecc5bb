#include "plateforme/ecriture_fichier.h"

#include <system_error>
#include <variant>
#include <vector>

#include "plateforme/dossier_ouvert.h"

namespace {

namespace fs = std::filesystem;

// Erases what the open folder holds: files zero-filled, links and what is neither removed themselves,
// sub-folders entered (never through a link) and removed once empty.
void effacer_contenu(const DossierOuvert& dossier) {
  auto lues = dossier.entrees();
  auto* entrees = std::get_if<std::vector<EntreeLue>>(&lues);
  if (!entrees) return;
  for (const auto& e : *entrees) {
    const fs::path chemin = dossier.chemin_de(e.nom);
    std::error_code erreur;
    switch (e.type) {
      case TypeEntree::Dossier: {
        {
          // Closed before the folder is removed.
          auto sous = DossierOuvert::ouvrir(chemin, true);
          if (auto* ouvert = std::get_if<DossierOuvert>(&sous)) effacer_contenu(*ouvert);
        }
        fs::remove(chemin, erreur);
        break;
      }
      case TypeEntree::Fichier:
      case TypeEntree::Lien: (void)effacer_fichier_secret(chemin); break;
      case TypeEntree::Autre: fs::remove(chemin, erreur); break;
    }
  }
}

}  // namespace

void effacer_dossier_secret(const fs::path& dossier) {
  {
    // A link in place of the folder is not opened: it is left alone.
    auto ouverture = DossierOuvert::ouvrir(dossier, true);
    auto* ouvert = std::get_if<DossierOuvert>(&ouverture);
    if (!ouvert) return;
    effacer_contenu(*ouvert);
  }
  std::error_code erreur;
  fs::remove(dossier, erreur);
}
