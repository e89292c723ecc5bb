#ifndef _WIN32
#include "plateforme/arret_programme.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "plateforme/systeme.h"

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
  marquer_fin_programme(true);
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
  // A child-end signal ignored by whatever started the program (inherited through exec) would let the
  // system collect every child itself: no exit code could be read, and each command would look killed.
  ::signal(SIGCHLD, SIG_DFL);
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
