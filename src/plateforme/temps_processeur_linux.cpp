/*
 * Reads the calling thread's processor clock through clock_gettime as seconds with a nanosecond
 * fraction.
 */
#include "plateforme/temps_processeur.h"

#include <time.h>

double temps_processeur_fil() {
  timespec t{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
