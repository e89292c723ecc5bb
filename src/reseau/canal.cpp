#include "reseau/canal.h"

#include <array>
#include <cstring>

#include <sodium.h>

#include "commun/empreinte.h"
#include "reseau/trame.h"

static_assert(CleSecrete::taille == crypto_aead_chacha20poly1305_ietf_KEYBYTES);
static_assert(taille_tag == crypto_aead_chacha20poly1305_ietf_ABYTES);
static_assert(taille_donnees_max + 1 + taille_tag <= taille_trame_max);

namespace {

bool sodium_pret() {
  static const bool pret = sodium_init() >= 0;
  return pret;
}

// 4 zero bytes, then the counter big-endian.
std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce(std::uint64_t compteur) {
  std::array<unsigned char, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> n{};
  for (int i = 0; i < 8; ++i) n[4 + i] = static_cast<unsigned char>(compteur >> (56 - 8 * i));
  return n;
}

CanalChiffre canal_avec(Socket socket, const CleSecrete& cle_echange, std::string_view envoi,
                        std::string_view reception) {
  CanalChiffre canal;
  canal.socket = std::move(socket);
  canal.cle_envoi = deriver_cle_blake3(envoi, cle_echange.vue());
  canal.cle_reception = deriver_cle_blake3(reception, cle_echange.vue());
  return canal;
}

}  // namespace

CanalChiffre ouvrir_canal(Socket socket, const CleSecrete& cle_echange) {
  return canal_avec(std::move(socket), cle_echange, contexte_ancien_vers_nouveau, contexte_nouveau_vers_ancien);
}

CanalChiffre ouvrir_canal_nouveau_pc(Socket socket, const CleSecrete& cle_echange) {
  return canal_avec(std::move(socket), cle_echange, contexte_nouveau_vers_ancien, contexte_ancien_vers_nouveau);
}

namespace {

// Room for the length, the kind byte, n bytes of data and the tag.
void reserver(std::vector<unsigned char>& tampon, std::size_t n) {
  const std::size_t besoin = 4 + 1 + n + taille_tag;
  if (tampon.size() < besoin) tampon.resize(besoin);
}

}  // namespace

std::span<unsigned char> zone_donnees(CanalChiffre& canal) {
  reserver(canal.tampon_envoi, taille_donnees_max);
  return {canal.tampon_envoi.data() + 5, taille_donnees_max};
}

Resultat<void> envoyer_zone(CanalChiffre& canal, GenreTrame genre, std::size_t n) {
  if (!sodium_pret()) return Erreur{texte_chiffrement};
  reserver(canal.tampon_envoi, n);
  unsigned char* trame = canal.tampon_envoi.data();
  // The plaintext (kind byte and data) is encrypted in place; the frame then leaves in one write.
  trame[4] = static_cast<unsigned char>(genre);
  unsigned long long longueur = 0;
  const auto nonce_envoi = nonce(canal.compteur_envoi);
  if (crypto_aead_chacha20poly1305_ietf_encrypt(trame + 4, &longueur, trame + 4, 1 + n, nullptr, 0, nullptr,
                                                nonce_envoi.data(), canal.cle_envoi.data()) != 0) {
    sodium_memzero(trame, 4 + 1 + n + taille_tag);
    return Erreur{texte_chiffrement};
  }
  ++canal.compteur_envoi;
  const auto l = static_cast<std::uint32_t>(longueur);
  trame[0] = static_cast<unsigned char>(l >> 24);
  trame[1] = static_cast<unsigned char>(l >> 16);
  trame[2] = static_cast<unsigned char>(l >> 8);
  trame[3] = static_cast<unsigned char>(l);
  return envoyer_tout(canal.socket, std::span<const unsigned char>(trame, 4 + longueur));
}

Resultat<void> envoyer_trame_chiffree(CanalChiffre& canal, GenreTrame genre, std::span<const unsigned char> donnees) {
  reserver(canal.tampon_envoi, donnees.size());
  // memmove: the data may already sit in the zone.
  if (!donnees.empty()) std::memmove(canal.tampon_envoi.data() + 5, donnees.data(), donnees.size());
  return envoyer_zone(canal, genre, donnees.size());
}

Resultat<TrameRecue> recevoir_trame_chiffree(CanalChiffre& canal) {
  auto taille = lire_trame_dans(canal.socket, canal.tampon_reception);
  if (!taille) return taille.erreur();
  unsigned char* octets = canal.tampon_reception.data();
  if (!sodium_pret() || *taille < taille_tag) return Erreur{texte_code_incorrect};
  // Decrypted in place: the plaintext takes the front of the buffer.
  unsigned long long longueur = 0;
  const auto n = nonce(canal.compteur_reception);
  if (crypto_aead_chacha20poly1305_ietf_decrypt(octets, &longueur, nullptr, octets, *taille, nullptr, 0, n.data(),
                                                canal.cle_reception.data()) != 0)
    return Erreur{texte_code_incorrect};
  ++canal.compteur_reception;
  if (longueur == 0) return Erreur{texte_trame_vide};
  return TrameRecue{octets[0], std::span<const unsigned char>(octets + 1, longueur - 1)};
}

Resultat<void> envoyer_texte_message(CanalChiffre& canal, std::string_view json) {
  return envoyer_trame_chiffree(
      canal, GenreTrame::Message, {reinterpret_cast<const unsigned char*>(json.data()), json.size()});
}

Resultat<nlohmann::json> recevoir_message(CanalChiffre& canal) {
  auto trame = recevoir_trame_chiffree(canal);
  if (!trame) return trame.erreur();
  if (trame->genre != static_cast<std::uint8_t>(GenreTrame::Message)) return Erreur{texte_message_inattendu};
  return lire_json<nlohmann::json>(
      std::string_view(reinterpret_cast<const char*>(trame->donnees.data()), trame->donnees.size()));
}

bool est_code_incorrect(const Erreur& erreur) { return erreur.texte == texte_code_incorrect; }
