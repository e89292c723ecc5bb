// Shared progress of one worker job: written by the worker, read every frame by the window.
// Each text or list sits behind its own lock; counters and flags are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A value behind its own lock; readers copy it out.
template <typename T>
class Partage {
 public:
  T lire() const {
    std::lock_guard<std::mutex> g(verrou_);
    return valeur_;
  }
  void ecrire(T v) {
    std::lock_guard<std::mutex> g(verrou_);
    valeur_ = std::move(v);
  }
  // Runs f on the value under the lock; f must not call out.
  template <typename F>
  auto avec(F&& f) {
    std::lock_guard<std::mutex> g(verrou_);
    return f(valeur_);
  }
  template <typename F>
  auto avec(F&& f) const {
    std::lock_guard<std::mutex> g(verrou_);
    return f(valeur_);
  }

 private:
  mutable std::mutex verrou_;
  T valeur_{};
};

inline constexpr std::size_t journal_max_lignes = 5000;

struct Progression {
  Partage<std::string> etape;
  Partage<std::string> detail;
  Partage<std::vector<std::string>> journal;
  Partage<std::optional<std::string>> issue;
  std::atomic<std::uint64_t> total{0};
  std::atomic<std::uint64_t> fait{0};
  std::atomic<bool> annuler{false};
  std::atomic<bool> termine{false};
  std::atomic<bool> en_elements{false};
};

using ProgressionPartagee = std::shared_ptr<Progression>;

void fixer_texte_partage(Progression& p, std::string texte);
void fixer_statut_partage(Progression& p, std::string texte);
// Appends a line; a line added when the journal already holds 5000 is dropped.
void ajouter_journal(Progression& p, std::string ligne);
std::size_t nombre_lignes_journal(const Progression& p);
// Stores the outcome (absent = success), then raises `termine`.
void terminer_progression(Progression& p, std::optional<std::string> echec);
// Blocks until `termine` is raised by terminer_progression.
void attendre_fin(const Progression& p);
