#include "plateforme/arret_programme.h"

#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "plateforme/ecriture_fichier.h"
#include "plateforme/systeme.h"

namespace {

struct Registre {
  std::mutex verrou;
  std::map<std::uint64_t, std::filesystem::path> dossiers;
  std::uint64_t suivant = 1;
};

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

#ifndef _WIN32

namespace {

sigset_t signaux_d_arret() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGHUP);
  return s;
}

// The guard's thread: waits for one of the signals, erases, then lets the signal end the program.
[[noreturn]] void garde(sigset_t signaux) {
  int signal = 0;
  while (sigwait(&signaux, &signal) != 0) {
  }
  effacer_secrets_inscrits();
  ::signal(signal, SIG_DFL);
  sigset_t seul;
  sigemptyset(&seul);
  sigaddset(&seul, signal);
  pthread_sigmask(SIG_UNBLOCK, &seul, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // only when the signal did not end the program
}

}  // namespace

Resultat<void> installer_garde_arret() {
  const sigset_t signaux = signaux_d_arret();
  // Blocked here, and so in every thread started later: only the guard's sigwait receives them.
  if (int e = pthread_sigmask(SIG_BLOCK, &signaux, nullptr); e != 0) return Erreur{erreur_systeme(e)};
  try {
    std::thread(garde, signaux).detach();
  } catch (const std::system_error& e) {
    pthread_sigmask(SIG_UNBLOCK, &signaux, nullptr);
    return Erreur{erreur_systeme(e.code())};
  }
  return succes();
}

#endif
