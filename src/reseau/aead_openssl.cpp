#include "reseau/aead.h"

#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "reseau/aead_sodium.h"

namespace {

struct LibererContexte {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }  // also wipes the key
};
using Contexte = std::unique_ptr<EVP_CIPHER_CTX, LibererContexte>;

struct LibererAlgorithme {
  void operator()(EVP_CIPHER* a) const { EVP_CIPHER_free(a); }
};

bool longueur_valide(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

// Shorter frames go through libsodium, which costs less per frame than OpenSSL's setup (measured here:
// 0.3 against 0.7 microseconds for 64 bytes, even at 1 KiB, OpenSSL ahead beyond). Most frames of many
// small files are their messages, a hundred bytes each.
constexpr std::size_t taille_max_sodium = 1024;

// The algorithm, looked up once: each lookup takes the providers' locks.
const EVP_CIPHER* algorithme() {
  static const std::unique_ptr<EVP_CIPHER, LibererAlgorithme> a(EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr));
  return a.get();
}

// One context per thread and direction, set up once with the algorithm and given the key and nonce
// of each frame: a small frame then costs little more than its bytes. It holds the last frame's key
// until the thread ends or liberer_aead_du_fil; the channel holds the same key as long anyway.
struct Contextes {
  Contexte chiffrement;
  Contexte dechiffrement;
};
thread_local Contextes contextes;

EVP_CIPHER_CTX* contexte(Contexte& c, int chiffrer) {
  if (c) return c.get();
  const EVP_CIPHER* a = algorithme();
  if (!a) return nullptr;
  Contexte nouveau(EVP_CIPHER_CTX_new());
  if (!nouveau || EVP_CipherInit_ex(nouveau.get(), a, nullptr, nullptr, nullptr, chiffrer) != 1) return nullptr;
  c = std::move(nouveau);
  return c.get();
}

}  // namespace

bool chiffrer_aead(unsigned char* sortie, const unsigned char* clair, std::size_t n, const NonceAead& nonce,
                   const unsigned char* cle) {
  if (n < taille_max_sodium) return chiffrer_aead_sodium(sortie, clair, n, nonce, cle);
  if (!longueur_valide(n)) return false;
  EVP_CIPHER_CTX* c = contexte(contextes.chiffrement, 1);
  int lus = 0;
  int fin = 0;
  const bool reussi =
      c && EVP_EncryptInit_ex(c, nullptr, nullptr, cle, nonce.data()) == 1 &&
      (n == 0 || EVP_EncryptUpdate(c, sortie, &lus, clair, static_cast<int>(n)) == 1) &&
      EVP_EncryptFinal_ex(c, sortie + lus, &fin) == 1 &&
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(taille_tag_aead), sortie + n) == 1;
  if (!reussi) contextes.chiffrement.reset();  // a context in an unknown state is not used again
  return reussi;
}

bool dechiffrer_aead(unsigned char* sortie, const unsigned char* chiffre, std::size_t n, const NonceAead& nonce,
                     const unsigned char* cle) {
  if (n < taille_tag_aead || !longueur_valide(n)) return false;
  const std::size_t m = n - taille_tag_aead;
  if (m < taille_max_sodium) return dechiffrer_aead_sodium(sortie, chiffre, n, nonce, cle);
  // OpenSSL takes the expected tag through a non-const pointer; it only reads it.
  unsigned char tag[taille_tag_aead];
  for (std::size_t i = 0; i < taille_tag_aead; ++i) tag[i] = chiffre[m + i];
  EVP_CIPHER_CTX* c = contexte(contextes.dechiffrement, 0);
  int lus = 0;
  int fin = 0;
  const bool reussi =
      c && EVP_DecryptInit_ex(c, nullptr, nullptr, cle, nonce.data()) == 1 &&
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(taille_tag_aead), tag) == 1 &&
      (m == 0 || EVP_DecryptUpdate(c, sortie, &lus, chiffre, static_cast<int>(m)) == 1) &&
      EVP_DecryptFinal_ex(c, sortie + lus, &fin) == 1;
  if (!reussi) contextes.dechiffrement.reset();
  return reussi;
}

void preparer_aead() {
  preparer_aead_sodium();
  (void)algorithme();
}

void liberer_aead_du_fil() {
  contextes.chiffrement.reset();
  contextes.dechiffrement.reset();
  OPENSSL_thread_stop();
}
