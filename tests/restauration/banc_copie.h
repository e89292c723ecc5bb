// The bench of the copy tests: a migration folder, a target folder and the copy context of one restore.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "plateforme/fichiers.h"
#include "restauration/copie.h"
#include "support/support.h"

namespace kvt_test {

// A migration folder, a target folder, the progress and the copy context of one restore.
struct BancCopie {
  kvt_test::DossierTemporaire migration;
  kvt_test::DossierTemporaire cible;
  Controle controle;
  Progression progression;
  ContexteCopie contexte;

  BancCopie() {
    contexte.dossier = migration.chemin;
    contexte.controle = &controle;
    contexte.progression = &progression;
  }
  std::filesystem::path source(const std::string& rel, const std::string& contenu, double mtime = 1600000000.5) {
    std::filesystem::path p = migration / rel;
    kvt_test::ecrire_fichier(p, contenu);
    fixer_date_ecriture(p, mtime);
    return p;
  }
  std::vector<std::string> journal() const { return progression.journal.lire(); }
};

inline std::vector<std::string> noms(const std::filesystem::path& dossier) {
  std::vector<std::string> n;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dossier))
    if (!e.is_directory()) n.push_back(std::filesystem::relative(e.path(), dossier).generic_string());
  std::sort(n.begin(), n.end());
  return n;
}

inline double mtime(const std::filesystem::path& p) { return attributs_fichier(p)->mtime; }

}  // namespace kvt_test
