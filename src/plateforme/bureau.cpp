#include "plateforme/bureau.h"

#include <atomic>

#include "plateforme/interne.h"

GardeEveil::GardeEveil() : actif(maintenir_eveil(true).ok()) {}

GardeEveil::~GardeEveil() {
  if (actif) (void)maintenir_eveil(false);
}

namespace {

// -1: the system answers; 0 or 1: the replaced answer.
std::atomic<int> administrateur_remplace{-1};

}  // namespace

bool est_administrateur() {
  int v = administrateur_remplace.load();
  if (v >= 0) return v == 1;
  return administrateur_systeme();
}

void remplacer_administrateur(std::optional<bool> valeur) {
  administrateur_remplace.store(valeur ? (*valeur ? 1 : 0) : -1);
}
