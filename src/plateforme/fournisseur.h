// A replaceable platform service: the system's implementation by default, a test's stand-in while a
// guard returned by the setter lives. Reads copy the current functions out under a lock.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

template <typename F>
class Fournisseur {
 public:
  explicit Fournisseur(F defaut) : actuel_(std::move(defaut)) {}
  F actuel() const {
    std::lock_guard<std::mutex> g(verrou_);
    return actuel_;
  }
  F remplacer(F nouveau) {
    std::lock_guard<std::mutex> g(verrou_);
    std::swap(actuel_, nouveau);
    return nouveau;
  }
  // True while a stand-in is in place (a fast path of the system's own may then step aside).
  bool remplace() const { return gardes_.load(std::memory_order_relaxed) > 0; }

 private:
  template <typename G>
  friend class GardeFournisseur;
  mutable std::mutex verrou_;
  F actuel_;
  std::atomic<int> gardes_{0};
};

// Puts back the earlier functions when it goes out of scope.
template <typename F>
class [[nodiscard]] GardeFournisseur {
 public:
  GardeFournisseur(Fournisseur<F>& f, F nouveau) : f_(&f), ancien_(f.remplacer(std::move(nouveau))) {
    f_->gardes_.fetch_add(1);
  }
  ~GardeFournisseur() {
    f_->remplacer(std::move(ancien_));
    f_->gardes_.fetch_sub(1);
  }
  GardeFournisseur(const GardeFournisseur&) = delete;
  GardeFournisseur& operator=(const GardeFournisseur&) = delete;

 private:
  Fournisseur<F>* f_;
  F ancien_;
};
