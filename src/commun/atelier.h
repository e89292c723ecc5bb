// A few threads that work through the items of a list while the caller takes the results in the list's
// order: many small files copied side by side, each result used as if they had been copied one by one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Atelier {
 public:
  // `travail(i, fil)` does item i on the thread numbered `fil` (0 to nb_fils - 1), for state of its own.
  using Travail = std::function<void(std::size_t i, std::size_t fil)>;

  explicit Atelier(std::size_t nb_fils);
  ~Atelier();  // stops the list in hand, then the threads
  Atelier(const Atelier&) = delete;
  Atelier& operator=(const Atelier&) = delete;

  std::size_t nb_fils() const { return fils_.size(); }
  // Starts on items [0, n), handed out in small batches in their order. The list before must be done
  // or stopped. With `avance` above 0, no item is begun more than about `avance` items (whole batches,
  // at least one) past the last one waited for: what the items hold until the caller takes it stays
  // bounded. `groupes`, when given, holds each item's group (its folder): a thread then takes, a little
  // ahead if need be, a batch of a group that no other thread has in hand (files written into one
  // folder by several threads wait for each other on the folder's lock).
  void lancer(std::size_t n, Travail travail, std::size_t avance = 0, std::vector<std::uint32_t> groupes = {});
  // Waits until item i is done; an exception it threw comes out here.
  void attendre(std::size_t i);
  // No item is begun any more; waits for the ones under way. Items left are never done.
  void arreter();

 private:
  void travailler(std::size_t fil);
  // A batch may be handed out now (lock held).
  bool lot_a_prendre() const;
  // The batch to hand out now, once lot_a_prendre (lock held).
  std::size_t choisir_lot() const;

  std::mutex verrou_;
  std::condition_variable a_faire_;  // the threads: a list, or the end
  std::condition_variable fait_;     // the caller: a batch done
  Travail travail_;
  std::size_t nombre_ = 0;   // items of the list
  std::size_t taille_lot_ = 1;
  std::size_t lots_ = 0;     // batches of the list
  std::size_t prochain_ = 0; // first batch not handed out
  std::vector<std::uint32_t> groupes_;        // of the items; empty: none
  std::vector<std::uint8_t> lots_pris_;       // handed out
  std::vector<std::uint32_t> groupes_en_cours_;  // of the batches handed out and not done
  std::size_t en_cours_ = 0; // batches handed out and not done
  std::size_t lots_avance_ = 0;  // batches that may be begun past the one waited for; 0: any
  std::size_t lot_attendu_ = 0;  // the batch of the last item waited for
  std::size_t lot_reveil_ = 0;   // lot_attendu_ when the threads held back were last woken
  std::size_t fils_en_attente_ = 0;  // threads waiting for a batch (or the end)
  bool appelant_attend_ = false;     // the caller waits for a batch done (or for the threads to stop)
  std::vector<std::uint8_t> lots_faits_;
  std::exception_ptr exception_;
  std::atomic<bool> arret_{false};  // the list in hand is stopped (read by the threads between items)
  bool fin_ = false;         // the threads end
  std::vector<std::thread> fils_;  // last: started once the fields above exist
};

// The groups for Atelier::lancer of a list of files that each know their folder's number (`dossier`).
template <class Liste> std::vector<std::uint32_t> groupes_par_dossier(const Liste& fichiers) {
  std::vector<std::uint32_t> groupes;
  groupes.reserve(fichiers.size());
  for (const auto& f : fichiers) groupes.push_back(f.dossier);
  return groupes;
}

// The number of threads for many small files: a few, never more than the processors.
std::size_t fils_petits_fichiers();
