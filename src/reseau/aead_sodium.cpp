/*
 * Wraps libsodium's detached ChaCha20-Poly1305 calls so the 16-byte tag sits right after the
 * ciphertext. Every call first checks the one-time sodium_init; if it failed, every call returns
 * false.
 */
#include "reseau/aead_sodium.h"

#include <sodium.h>

namespace {

// Once, for the fastest implementation of this processor.
bool sodium_pret_aead() {
  // A function-local static runs the initialisation once, even across threads.
  static const bool pret = sodium_init() >= 0;
  return pret;
}

}  // namespace

bool chiffrer_aead_sodium(unsigned char* sortie, const unsigned char* clair, std::size_t n, const NonceAead& nonce,
                          const unsigned char* cle) {
  if (!sodium_pret_aead()) return false;
  unsigned long long longueur_tag = 0;
  // Writes the tag at sortie + n, so sortie needs n + 16 bytes, with no additional data.
  return crypto_aead_chacha20poly1305_ietf_encrypt_detached(sortie, sortie + n, &longueur_tag, clair, n, nullptr, 0,
                                                            nullptr, nonce.data(), cle) == 0 &&
         longueur_tag == taille_tag_aead;
}

bool dechiffrer_aead_sodium(unsigned char* sortie, const unsigned char* chiffre, std::size_t n,
                            const NonceAead& nonce, const unsigned char* cle) {
  // Inputs shorter than a tag are refused before computing m, which would otherwise wrap around.
  if (n < taille_tag_aead || !sodium_pret_aead()) return false;
  const std::size_t m = n - taille_tag_aead;
  return crypto_aead_chacha20poly1305_ietf_decrypt_detached(sortie, nullptr, chiffre, m, chiffre + m, nullptr, 0,
                                                            nonce.data(), cle) == 0;
}

// Triggers the one-time initialisation early.
void preparer_aead_sodium() { (void)sodium_pret_aead(); }
