// A replaceable platform service: the system's implementation by default, a test's stand-in while a
// guard returned by the setter lives. Reads copy the current functions out under a lock.
#pragma once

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

 private:
  mutable std::mutex verrou_;
  F actuel_;
};

// Puts back the earlier functions when it goes out of scope.
template <typename F>
class [[nodiscard]] GardeFournisseur {
 public:
  GardeFournisseur(Fournisseur<F>& f, F nouveau) : f_(&f), ancien_(f.remplacer(std::move(nouveau))) {}
  ~GardeFournisseur() { f_->remplacer(std::move(ancien_)); }
  GardeFournisseur(const GardeFournisseur&) = delete;
  GardeFournisseur& operator=(const GardeFournisseur&) = delete;

 private:
  Fournisseur<F>* f_;
  F ancien_;
};
