/*
 * Adds the kernel and user times GetThreadTimes gives for the current thread into seconds. Each
 * time is a 64-bit count of 100 ns units.
 */
#ifdef _WIN32

#include "plateforme/temps_processeur.h"

#include "plateforme/win32.h"

#include <cstdint>

double temps_processeur_fil() {
  FILETIME creation, fin, noyau, utilisateur;
  if (!GetThreadTimes(GetCurrentThread(), &creation, &fin, &noyau, &utilisateur)) return 0;
  // 100 ns units.
  auto secondes = [](const FILETIME& t) {
    // For example, high 1 and low 0 make 2^32 units, about 429.5 seconds.
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return secondes(noyau) + secondes(utilisateur);
}

#endif
