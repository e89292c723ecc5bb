// Records of the migration report's tests: a manifest, software results, plan entries.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "restauration/rapport_html.h"

namespace kvt_test {

// Puts the package plan in the record, whichever name the record gives the field.
template <class B>
inline void mettre_plan(B& bilan, PlanLinux plan) {
  // The requires-expression is checked at compile time and the branch not taken is never
  // instantiated, so the helper compiles whichever of the two member names the record has.
  if constexpr (requires { bilan.plan; }) {
    bilan.plan = std::move(plan);
  } else {
    bilan.plan_paquets = std::move(plan);
  }
}

// The two elements of manifeste_essai weigh 1024 + 2048 = 3072 bytes, which the report shows as
// "3,0 Ko".
inline ManElement element(std::string id, std::string nom, std::uint64_t fichiers, std::uint64_t taille) {
  ManElement e;
  e.id = std::move(id);
  e.nom = std::move(nom);
  e.fichiers = fichiers;
  e.taille = taille;
  return e;
}

// In the report tests, statut 0 means installed, 1 means already present and 2 means failed, with
// detail shown after the failure.
inline ResultatLogiciel resultat(std::string nom, std::string id, std::uint8_t statut, std::string detail = "") {
  ResultatLogiciel r;
  r.nom = std::move(nom);
  r.id = std::move(id);
  r.statut = statut;
  r.detail = std::move(detail);
  return r;
}

inline LogicielRegistre manuel(std::string nom) {
  LogicielRegistre l;
  l.nom = std::move(nom);
  return l;
}

inline EntreePlan entree(std::string windows, std::string libelle, std::string adresse = "", std::string note = "") {
  EntreePlan e;
  e.windows = std::move(windows);
  e.libelle = std::move(libelle);
  e.adresse = std::move(adresse);
  e.note = std::move(note);
  return e;
}

// A fixed migration manifest with two elements and no errors. Tests change single fields on a copy
// of it.
inline Manifeste manifeste_essai() {
  Manifeste m;
  m.mode = "migration";
  m.date = "2026-03-04T09:08:07";
  m.pc = "PC-BUREAU";
  m.utilisateur = "marie";
  m.client = "Marie Tremblay";
  m.tech = "Luc";
  m.elements = {element("fichiers.documents", "Documents", 12, 1024),
                element("fichiers.images", "Images", 3, 2048)};
  return m;
}

// The fields are set by position. The third, left empty here, is the work-order number, and when
// it is empty the report has no work-order line.
inline IdentiteRapport identite_essai() {
  return {"Marie Tremblay", "Luc", "", "/home/marie", "2026-03-05 14:30", "/home/marie"};
}

// Forwards to rapport_html with the test identity, no manual-reinstall list and no install results
// unless a test passes them.
inline std::string rapport(const BilanRestauration& b, const Manifeste& m, const IdentiteRapport& i = identite_essai(),
                    const std::vector<LogicielRegistre>& manuels = {},
                    const std::vector<ResultatLogiciel>& resultats = {}) {
  return rapport_html(b, m, i, manuels, resultats);
}

}  // namespace kvt_test
