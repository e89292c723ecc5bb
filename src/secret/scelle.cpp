#include "secret/scelle.h"

#include <algorithm>
#include <array>

#include <sodium.h>

#include "commun/base64.h"
#include "plateforme/aleatoire.h"
#include "secret/code_protection.h"

namespace {

const char* const erreur_invalide = "fichier chiffré invalide";
const char* const erreur_code = "code de protection incorrect";
const char* const erreur_chiffrement = "chiffrement impossible";

static_assert(taille_sel == crypto_pwhash_SALTBYTES);
static_assert(taille_nonce == crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
static_assert(taille_tag_scelle == crypto_aead_chacha20poly1305_ietf_ABYTES);
static_assert(CleSecrete::taille == crypto_aead_chacha20poly1305_ietf_KEYBYTES);
static_assert(taille_entete_scelle == 7 + taille_sel + taille_nonce && magie_scelle.size() == 7);
static_assert(texte_temoin.size() == 13);

bool sodium_pret() {
  static const bool pret = sodium_init() >= 0;
  return pret;
}

}  // namespace

Resultat<CleSecrete> deriver_cle(std::string_view code, std::span<const unsigned char, taille_sel> sel) {
  if (!sodium_pret()) return Erreur{"dérivation de la clé impossible (libsodium indisponible)"};
  std::string normal = normaliser_code(code);
  CleSecrete cle;
  int r = crypto_pwhash(cle.data(), cle.taille, normal.data(), normal.size(), sel.data(), passes_argon2,
                        memoire_argon2, crypto_pwhash_ALG_ARGON2ID13);
  sodium_memzero(normal.data(), normal.size());
  if (r != 0) return Erreur{"dérivation de la clé impossible (mémoire insuffisante)"};
  return cle;
}

Resultat<Octets> sceller(std::string_view code, std::span<const unsigned char> clair) {
  Octets scelle(taille_entete_scelle + clair.size() + taille_tag_scelle);
  std::copy(magie_scelle.begin(), magie_scelle.end(), scelle.begin());
  std::span<unsigned char> sel(scelle.data() + magie_scelle.size(), taille_sel);
  std::span<unsigned char> nonce(sel.data() + taille_sel, taille_nonce);
  if (auto r = octets_aleatoires(sel); !r) return r.erreur();
  if (auto r = octets_aleatoires(nonce); !r) return r.erreur();
  auto cle = deriver_cle(code, std::span<const unsigned char, taille_sel>(sel.data(), taille_sel));
  if (!cle) return cle.erreur();
  unsigned long long taille_chiffre = 0;
  if (crypto_aead_chacha20poly1305_ietf_encrypt(scelle.data() + taille_entete_scelle, &taille_chiffre,
                                                clair.data(), clair.size(), nullptr, 0, nullptr, nonce.data(),
                                                cle->data()) != 0 ||
      taille_chiffre != clair.size() + taille_tag_scelle)
    return Erreur{erreur_chiffrement};
  return scelle;
}

Resultat<Octets> ouvrir_scelle(std::string_view code, std::span<const unsigned char> scelle) {
  if (scelle.size() < taille_entete_scelle ||
      !std::equal(magie_scelle.begin(), magie_scelle.end(), scelle.begin()))
    return Erreur{erreur_invalide};
  auto cle = deriver_cle(code, scelle.subspan<7, taille_sel>());
  if (!cle) return cle.erreur();
  auto chiffre = scelle.subspan(taille_entete_scelle);
  if (chiffre.size() < taille_tag_scelle) return Erreur{erreur_code, GenreErreur::CodeIncorrect};
  Octets clair(chiffre.size() - taille_tag_scelle);
  unsigned long long taille_clair = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(clair.data(), &taille_clair, nullptr, chiffre.data(), chiffre.size(),
                                                nullptr, 0, scelle.data() + 7 + taille_sel, cle->data()) != 0)
    return Erreur{erreur_code, GenreErreur::CodeIncorrect};
  return clair;
}

Resultat<std::string> sceller_temoin(std::string_view code) {
  auto scelle = sceller(code, std::span(reinterpret_cast<const unsigned char*>(texte_temoin.data()), texte_temoin.size()));
  if (!scelle) return scelle.erreur();
  return en_base64(*scelle);
}

bool verifier_code(std::string_view code, std::string_view temoin) {
  auto octets = depuis_base64(temoin);
  if (!octets) return false;
  auto clair = ouvrir_scelle(code, *octets);
  return clair && std::string_view(reinterpret_cast<const char*>(clair->data()), clair->size()) == texte_temoin;
}
