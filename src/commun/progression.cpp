#include "commun/progression.h"

#include <chrono>
#include <thread>
#include <utility>

void fixer_texte_partage(Progression& p, std::string texte) { p.etape.ecrire(std::move(texte)); }

void fixer_statut_partage(Progression& p, std::string texte) { p.detail.ecrire(std::move(texte)); }

void ajouter_journal(Progression& p, std::string ligne) {
  p.journal.avec([&](std::vector<std::string>& journal) {
    if (journal.size() < journal_max_lignes) journal.push_back(std::move(ligne));
  });
}

std::size_t nombre_lignes_journal(const Progression& p) {
  return p.journal.avec([](const std::vector<std::string>& journal) { return journal.size(); });
}

void terminer_progression(Progression& p, std::optional<std::string> echec) {
  // Once finished, the outcome stays as it was.
  if (p.termine.load()) return;
  p.issue.ecrire(std::move(echec));
  p.termine.store(true, std::memory_order_seq_cst);
}

void attendre_fin(const Progression& p) {
  // Looked at every millisecond rather than waited on: the atomic wait of the Windows build's standard
  // library (GCC 12.2) can miss its wake-up and wait for ever.
  while (!p.termine.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
