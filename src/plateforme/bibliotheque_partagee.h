// Shared libraries loaded while the program runs, the first time a service needs one.
#pragma once

#include <string>

#include "socle/resultat.h"

// A loaded library. It stays loaded until the program ends: what it starts (a type system, threads) may
// outlive any use of its functions.
struct BibliothequePartagee {
  void* poignee = nullptr;
};

// Loads the library of this file name, found where the system looks for libraries, with those it needs.
// Failure: "Bibliothèque introuvable : <name> (<the system's text>)".
Resultat<BibliothequePartagee> charger_bibliotheque(const std::string& nom);

// The address of a function the library itself exports; nullptr when it has none of that name.
void* fonction_bibliotheque(BibliothequePartagee bibliotheque, const char* nom);
