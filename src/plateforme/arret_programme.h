// The end of the program from outside (SIGTERM, SIGINT, SIGHUP; on Windows the console's close and the end of
// the session): the folders of plain secrets registered here are erased first, then the program ends as the
// signal asks.
#pragma once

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

// Starts the guard. To be called first thing in main, before any other thread exists: the three signals are
// then taken by one thread of the guard, which erases the registered secrets and ends the program by the same
// signal (the exit status says so). A failure leaves the signals' default actions.
Resultat<void> installer_garde_arret();
