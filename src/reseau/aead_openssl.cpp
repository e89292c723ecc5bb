#include "reseau/aead.h"

#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

struct LibererContexte {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }  // also wipes the key
};
using Contexte = std::unique_ptr<EVP_CIPHER_CTX, LibererContexte>;

bool longueur_valide(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

}  // namespace

bool chiffrer_aead(unsigned char* sortie, const unsigned char* clair, std::size_t n, const NonceAead& nonce,
                   const unsigned char* cle) {
  if (!longueur_valide(n)) return false;
  Contexte c(EVP_CIPHER_CTX_new());
  int lus = 0;
  int fin = 0;
  return c && EVP_EncryptInit_ex(c.get(), EVP_chacha20_poly1305(), nullptr, cle, nonce.data()) == 1 &&
         (n == 0 || EVP_EncryptUpdate(c.get(), sortie, &lus, clair, static_cast<int>(n)) == 1) &&
         EVP_EncryptFinal_ex(c.get(), sortie + lus, &fin) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(taille_tag_aead), sortie + n) == 1;
}

bool dechiffrer_aead(unsigned char* sortie, const unsigned char* chiffre, std::size_t n, const NonceAead& nonce,
                     const unsigned char* cle) {
  if (n < taille_tag_aead || !longueur_valide(n)) return false;
  const std::size_t m = n - taille_tag_aead;
  // OpenSSL takes the expected tag through a non-const pointer; it only reads it.
  unsigned char tag[taille_tag_aead];
  for (std::size_t i = 0; i < taille_tag_aead; ++i) tag[i] = chiffre[m + i];
  Contexte c(EVP_CIPHER_CTX_new());
  int lus = 0;
  int fin = 0;
  return c && EVP_DecryptInit_ex(c.get(), EVP_chacha20_poly1305(), nullptr, cle, nonce.data()) == 1 &&
         EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(taille_tag_aead), tag) == 1 &&
         (m == 0 || EVP_DecryptUpdate(c.get(), sortie, &lus, chiffre, static_cast<int>(m)) == 1) &&
         EVP_DecryptFinal_ex(c.get(), sortie + lus, &fin) == 1;
}

void liberer_aead_du_fil() { OPENSSL_thread_stop(); }
