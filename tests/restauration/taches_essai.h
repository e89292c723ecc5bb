// The restore jobs' bench: a migration folder holding one Documents file, fakes on PATH, and the request
// that restores it into a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "restauration/taches_restauration.h"
#include "socle/utf8.h"
#include "support/migration_essai.h"
#include "support/support.h"

namespace kvt_test {

// A migration folder holding one Documents file, and the request that restores it into `cible`.
struct BancTaches {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  VariableTemporaire var{"KVT_FAUX_SORTIES", texte_chemin(sorties.chemin)};
  VariableTemporaire local{"LOCALAPPDATA", std::nullopt};
  MigrationEssai migration;
  DossierTemporaire cible;
  ProgressionPartagee progression = std::make_shared<Progression>();
  std::shared_ptr<EmplacementRestauration> emplacement = std::make_shared<EmplacementRestauration>();

  BancTaches() {
    migration.fichier("fichiers/Documents/lettre.txt", "Bonjour");
    migration.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
    migration.ecrire();
  }
  DemandeRestauration demande() const {
    return DemandeRestauration{migration.dossier.chemin, migration.manifeste, migration.ids(), cible.chemin,
                               std::nullopt, false};
  }
  // The slot's record and install outcomes, once the job has ended.
  std::pair<BilanRestauration, std::vector<ResultatLogiciel>> resultat() {
    EXPECT_TRUE(progression->termine.load());
    EXPECT_FALSE(progression->issue.lire()) << *progression->issue.lire();
    auto issue = emplacement->lire();
    if (!issue || issue->index() != 0) {
      ADD_FAILURE() << "pas de bilan";
      return {};
    }
    return std::get<0>(*issue);
  }
};

}  // namespace kvt_test
