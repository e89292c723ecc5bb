// libsodium's ChaCha20-Poly1305 (IETF), with the contract of chiffrer_aead and dechiffrer_aead: the
// whole encryption on Windows, the short frames' on Linux (libsodium costs less than OpenSSL's setup
// of each frame there).
#pragma once

#include <cstddef>

#include "reseau/aead.h"

bool chiffrer_aead_sodium(unsigned char* sortie, const unsigned char* clair, std::size_t n, const NonceAead& nonce,
                          const unsigned char* cle);
bool dechiffrer_aead_sodium(unsigned char* sortie, const unsigned char* chiffre, std::size_t n,
                            const NonceAead& nonce, const unsigned char* cle);
void preparer_aead_sodium();
