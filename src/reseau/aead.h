// ChaCha20-Poly1305 in its IETF form (32-byte key, 12-byte nonce, 16-byte tag after the ciphertext),
// the frames' encryption. The same bytes from two implementations: on Linux OpenSSL's for frames of 1 KiB
// and more (aead_openssl.cpp, about twice as fast as libsodium's on large frames here) and libsodium's
// for shorter ones; libsodium's alone on Windows (aead_sodium_seul.cpp).
#pragma once

#include <array>
#include <cstddef>

inline constexpr std::size_t taille_nonce_aead = 12;
inline constexpr std::size_t taille_tag_aead = 16;
using NonceAead = std::array<unsigned char, taille_nonce_aead>;

// Writes the n bytes of `clair` encrypted, then the tag, into `sortie` (n + 16 bytes; it may be
// `clair` itself). False when the encryption fails.
bool chiffrer_aead(unsigned char* sortie, const unsigned char* clair, std::size_t n, const NonceAead& nonce,
                   const unsigned char* cle);
// The reverse, from n bytes of ciphertext and tag into `sortie` (n - 16 bytes). False when n is
// shorter than a tag or the tag does not match; `sortie` then holds nothing to use.
bool dechiffrer_aead(unsigned char* sortie, const unsigned char* chiffre, std::size_t n, const NonceAead& nonce,
                     const unsigned char* cle);

// Loads the implementation, so that the first frame does not wait for it (OpenSSL reads its
// configuration and loads its providers the first time it is asked for the algorithm).
void preparer_aead();

// Frees what the implementation keeps for the calling thread (OpenSSL does), which it would otherwise
// free only when the thread ends: for a thread whose end the process may not wait for.
void liberer_aead_du_fil();
