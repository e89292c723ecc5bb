// A value shared between threads behind its own lock; nobody holds the lock while calling out.
#pragma once

#include <mutex>
#include <utility>

template <class T>
struct Partage {
  mutable std::mutex verrou;
  T valeur{};

  T lire() const {
    std::lock_guard garde(verrou);
    return valeur;
  }
  void ecrire(T nouvelle) {
    std::lock_guard garde(verrou);
    valeur = std::move(nouvelle);
  }
};
