/*
 * Sends every frame size to libsodium, with no per-thread state.
 */
#include "reseau/aead.h"
#include "reseau/aead_sodium.h"

bool chiffrer_aead(unsigned char* sortie, const unsigned char* clair, std::size_t n, const NonceAead& nonce,
                   const unsigned char* cle) {
  return chiffrer_aead_sodium(sortie, clair, n, nonce, cle);
}

bool dechiffrer_aead(unsigned char* sortie, const unsigned char* chiffre, std::size_t n, const NonceAead& nonce,
                     const unsigned char* cle) {
  return dechiffrer_aead_sodium(sortie, chiffre, n, nonce, cle);
}

void preparer_aead() { preparer_aead_sodium(); }

// libsodium keeps nothing per thread.
void liberer_aead_du_fil() {}
