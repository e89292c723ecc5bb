// The end of the program from outside (SIGTERM, SIGINT, SIGHUP; on Windows the console's close and the end of
// the session): the folders of plain secrets registered here are erased first, then the program ends as the
// signal asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "socle/resultat.h"

// A folder of plain secrets known to the guard while the object lives.
struct InscriptionSecret {
  std::uint64_t numero = 0;  // 0: registers nothing
  InscriptionSecret() = default;
  explicit InscriptionSecret(std::uint64_t n) : numero(n) {}
  InscriptionSecret(InscriptionSecret&& autre) noexcept;
  InscriptionSecret& operator=(InscriptionSecret&& autre) noexcept;
  InscriptionSecret(const InscriptionSecret&) = delete;
  InscriptionSecret& operator=(const InscriptionSecret&) = delete;
  ~InscriptionSecret();
};

InscriptionSecret inscrire_dossier_secret(const std::filesystem::path& dossier);

// Erases every registered folder: each file zero-filled, then the folder removed (links are never followed).
// The guard calls it; so does the program on its own ways out, where a worker may still hold a folder.
void effacer_secrets_inscrits();

// The program is being ended: raised by the guard before it erases, so that a worker coming back from a
// command, or about to start one, goes no further (see retenir_si_fin_programme). Only tests lower it.
void marquer_fin_programme(bool commencee);
// While the program is being ended, the calling thread waits here (for ever: the guard ends the program).
void retenir_si_fin_programme();
// Threads waiting in retenir_si_fin_programme now.
std::size_t fils_retenus_fin_programme();

// Starts the guard. To be called first thing in main, before any other thread exists: the three signals are
// then taken by one thread of the guard, which erases the registered secrets and ends the program by the same
// signal (the exit status says so). A failure leaves the signals' default actions.
Resultat<void> installer_garde_arret();
