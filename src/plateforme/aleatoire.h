// The one source of random bytes (the kernel's generator on Linux, the system's preferred one on Windows:
// BCryptGenRandom, else RtlGenRandom). It fails loudly: a caller never
// gets zero bytes in place of random ones.
#pragma once

#include <span>

#include "socle/resultat.h"

Resultat<void> octets_aleatoires(std::span<unsigned char> tampon);
// For callers that cannot go on without randomness (names of work files): stops the program with a
// message on standard error when the generator fails.
void octets_aleatoires_ou_arret(std::span<unsigned char> tampon);
