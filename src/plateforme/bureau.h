// The user's session: opening a document or folder for the user, keeping the computer awake,
// administrator rights, the language of the interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "socle/resultat.h"

// Opens a document, a page or a folder with the user's usual program, without waiting for it.
// Linux: "xdg-open" with the path as its one argument (no command interpreter).
Resultat<void> ouvrir_pour_utilisateur(const std::filesystem::path& chemin);

// Asks the system not to sleep while work runs (true), or clears that request (false).
// Linux: the requests of all threads are counted; while there is one, "systemd-inhibit" holds the session
// manager's sleep lock (not available without that program).
Resultat<void> maintenir_eveil(bool actif);

// Keeps the computer awake for its lifetime, when the system allows it.
struct GardeEveil {
  bool actif = false;
  GardeEveil();
  ~GardeEveil();
  GardeEveil(const GardeEveil&) = delete;
  GardeEveil& operator=(const GardeEveil&) = delete;
};

// The program runs with administrator rights (Linux: effective user root).
bool est_administrateur();
// Replaces the answer of `est_administrateur` (tests); absent gives back the system's answer.
void remplacer_administrateur(std::optional<bool> valeur);

// Language of the user interface (LANGID); absent on Linux.
std::optional<std::uint16_t> langue_interface_utilisateur();
