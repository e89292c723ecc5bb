#include "plateforme/arret_programme.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "plateforme/ecriture_fichier.h"

namespace {

struct Registre {
  std::mutex verrou;
  std::map<std::uint64_t, std::filesystem::path> dossiers;
  std::uint64_t suivant = 1;
};

std::atomic<bool> fin_commencee{false};
std::atomic<std::size_t> retenus{0};

// Never destroyed: a worker still running when the program ends may hold an inscription.
Registre& registre() {
  static Registre* r = new Registre;
  return *r;
}

}  // namespace

InscriptionSecret::InscriptionSecret(InscriptionSecret&& autre) noexcept : numero(std::exchange(autre.numero, 0)) {}

InscriptionSecret& InscriptionSecret::operator=(InscriptionSecret&& autre) noexcept {
  if (this != &autre) {
    InscriptionSecret ancienne(std::move(*this));
    numero = std::exchange(autre.numero, 0);
  }
  return *this;
}

InscriptionSecret::~InscriptionSecret() {
  if (numero == 0) return;
  Registre& r = registre();
  std::lock_guard<std::mutex> g(r.verrou);
  r.dossiers.erase(numero);
}

InscriptionSecret inscrire_dossier_secret(const std::filesystem::path& dossier) {
  Registre& r = registre();
  std::lock_guard<std::mutex> g(r.verrou);
  const std::uint64_t numero = r.suivant++;
  r.dossiers.emplace(numero, dossier);
  return InscriptionSecret(numero);
}

void effacer_secrets_inscrits() {
  Registre& r = registre();
  // Held while erasing: a folder cannot leave the registry half erased.
  std::lock_guard<std::mutex> g(r.verrou);
  for (const auto& [numero, dossier] : r.dossiers) effacer_dossier_secret(dossier);
}

void marquer_fin_programme(bool commencee) { fin_commencee.store(commencee); }

void retenir_si_fin_programme() {
  if (!fin_commencee.load()) return;
  retenus.fetch_add(1);
  while (fin_commencee.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  retenus.fetch_sub(1);
}

std::size_t fils_retenus_fin_programme() { return retenus.load(); }
