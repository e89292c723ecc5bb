#ifdef _WIN32

#include "plateforme/suppression.h"

#include <utility>

#include "plateforme/systeme.h"
#include "plateforme/win32.h"

// Not written yet for Windows (handles opened without following a reparse point, deletion by handle):
// nothing opens, nothing is removed.

namespace {

constexpr IssueEntree entree_non_disponible{EchecEntree::Autre, ERROR_CALL_NOT_IMPLEMENTED};

Erreur erreur_non_disponible(IssueEntree* issue) {
  if (issue) *issue = entree_non_disponible;
  return Erreur{erreur_systeme(ERROR_CALL_NOT_IMPLEMENTED)};
}

}  // namespace

Resultat<DossierOuvert> ouvrir_dossier_sans_lien(const std::filesystem::path&, IssueEntree* issue) {
  return erreur_non_disponible(issue);
}

Resultat<DossierOuvert> ouvrir_sous_dossier(const DossierOuvert&, const std::string&, IssueEntree* issue) {
  return erreur_non_disponible(issue);
}

std::optional<InfosEntree> infos_dossier_ouvert(const DossierOuvert&) { return std::nullopt; }

std::optional<InfosEntree> infos_entree(const DossierOuvert&, const std::string&) { return std::nullopt; }

std::optional<std::vector<EntreeDossier>> lister_dossier(const DossierOuvert&) { return std::nullopt; }

IssueEntree supprimer_fichier_dans(const DossierOuvert&, const std::string&) { return entree_non_disponible; }

IssueEntree supprimer_dossier_vide_dans(const DossierOuvert&, const std::string&) { return entree_non_disponible; }

IssueEntree retirer_lecture_seule_dans(const DossierOuvert&, const std::string&) { return entree_non_disponible; }

std::optional<InfosEntree> infos_chemin(const std::filesystem::path&, bool) { return std::nullopt; }

bool racine_de_volume(const std::filesystem::path&) { return false; }

#endif
