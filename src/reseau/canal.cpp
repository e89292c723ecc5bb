#include "reseau/canal.h"

#include <array>
#include <cstring>
#include <thread>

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

constexpr std::size_t taille_trame_construite = 4 + 1 + taille_donnees_max + taille_tag;

// Room for the length, the kind byte, n bytes of data and the tag.
void reserver(std::vector<unsigned char>& tampon, std::size_t n) {
  const std::size_t besoin = 4 + 1 + n + taille_tag;
  if (tampon.size() < besoin) tampon.resize(besoin);
}

std::vector<unsigned char>& tampon_envoi(CanalChiffre& canal, std::size_t rang) {
  if (canal.tampons_envoi.size() <= rang) canal.tampons_envoi.resize(rang + 1);
  return canal.tampons_envoi[rang];
}

// Below this many bytes in all, starting threads costs more than it saves.
constexpr std::size_t octets_pour_paralleliser = 256 * 1024;

// Runs f(i) for i in [0, n): when there are enough bytes, the first on this thread and the others each
// on a thread of its own; else one after the other.
template <class F> void cote_a_cote(std::size_t n, std::size_t octets, F&& f) {
  if (octets < octets_pour_paralleliser) {
    for (std::size_t i = 0; i < n; ++i) f(i);
    return;
  }
  std::vector<std::thread> fils;
  for (std::size_t i = 1; i < n; ++i) fils.emplace_back([&f, i] { f(i); });
  if (n > 0) f(0);
  for (auto& fil : fils) fil.join();
}

// Encrypts, in place, the kind byte and the n bytes of data of a frame buffer, then writes the length.
bool chiffrer_tampon(std::vector<unsigned char>& tampon, GenreTrame genre, std::size_t n, std::uint64_t compteur,
                     const CleSecrete& cle) {
  unsigned char* trame = tampon.data();
  trame[4] = static_cast<unsigned char>(genre);
  unsigned long long longueur = 0;
  const auto nonce_envoi = nonce(compteur);
  if (crypto_aead_chacha20poly1305_ietf_encrypt(trame + 4, &longueur, trame + 4, 1 + n, nullptr, 0, nullptr,
                                                nonce_envoi.data(), cle.data()) != 0) {
    sodium_memzero(trame, 4 + 1 + n + taille_tag);
    return false;
  }
  const auto l = static_cast<std::uint32_t>(longueur);
  trame[0] = static_cast<unsigned char>(l >> 24);
  trame[1] = static_cast<unsigned char>(l >> 16);
  trame[2] = static_cast<unsigned char>(l >> 8);
  trame[3] = static_cast<unsigned char>(l);
  return true;
}

// Decrypts a frame read ahead with the given counter; the ciphertext stays as it was.
void dechiffrer(TrameLue& lue, std::uint64_t compteur, const CleSecrete& cle) {
  lue.compteur_essaye = compteur;
  lue.authentifiee = false;
  if (lue.taille < taille_tag) return;
  if (lue.clair.size() < lue.taille - taille_tag) lue.clair.resize(lue.taille - taille_tag);
  unsigned long long longueur = 0;
  const auto n = nonce(compteur);
  static const unsigned char rien = 0;  // libsodium wants a pointer even for an empty plaintext
  unsigned char* sortie = lue.clair.empty() ? const_cast<unsigned char*>(&rien) : lue.clair.data();
  if (crypto_aead_chacha20poly1305_ietf_decrypt(sortie, &longueur, nullptr, lue.chiffre.data(), lue.taille, nullptr,
                                                0, n.data(), cle.data()) != 0)
    return;
  lue.taille_clair = longueur;
  lue.authentifiee = true;
}

// True when a whole frame of acceptable length has already arrived.
bool trame_entiere_en_attente(Socket& socket) {
  std::array<unsigned char, 4> entete{};
  if (apercu(socket, entete) < entete.size()) return false;
  const std::uint32_t longueur = (std::uint32_t{entete[0]} << 24) | (std::uint32_t{entete[1]} << 16) |
                                 (std::uint32_t{entete[2]} << 8) | std::uint32_t{entete[3]};
  return longueur <= taille_trame_max && octets_en_attente(socket) >= 4 + std::size_t{longueur};
}

}  // namespace

std::span<unsigned char> zone_donnees(CanalChiffre& canal, std::size_t rang) {
  auto& tampon = tampon_envoi(canal, rang);
  if (tampon.size() < taille_trame_construite) tampon.resize(taille_trame_construite);
  return {tampon.data() + 5, taille_donnees_max};
}

Resultat<void> chiffrer_zones(CanalChiffre& canal, GenreTrame genre, std::span<const std::size_t> tailles) {
  if (!sodium_pret()) return Erreur{texte_chiffrement};
  for (std::size_t i = 0; i < tailles.size(); ++i) reserver(tampon_envoi(canal, i), tailles[i]);
  std::vector<char> reussi(tailles.size(), 0);
  std::size_t octets = 0;
  for (std::size_t t : tailles) octets += t;
  cote_a_cote(tailles.size(), octets, [&](std::size_t i) {
    reussi[i] = chiffrer_tampon(canal.tampons_envoi[i], genre, tailles[i], canal.compteur_envoi + i, canal.cle_envoi);
  });
  for (char r : reussi)
    if (!r) return Erreur{texte_chiffrement};
  return succes();
}

Resultat<void> envoyer_zone_chiffree(CanalChiffre& canal, std::size_t rang) {
  const unsigned char* trame = canal.tampons_envoi[rang].data();
  const std::size_t longueur = (std::size_t{trame[0]} << 24) | (std::size_t{trame[1]} << 16) |
                               (std::size_t{trame[2]} << 8) | std::size_t{trame[3]};
  ++canal.compteur_envoi;
  return envoyer_tout(canal.socket, std::span<const unsigned char>(trame, 4 + longueur));
}

Resultat<void> envoyer_trame_chiffree(CanalChiffre& canal, GenreTrame genre, std::span<const unsigned char> donnees) {
  auto& tampon = tampon_envoi(canal, 0);
  reserver(tampon, donnees.size());
  // memmove: the data may already sit in the zone.
  if (!donnees.empty()) std::memmove(tampon.data() + 5, donnees.data(), donnees.size());
  const std::size_t taille = donnees.size();
  if (auto r = chiffrer_zones(canal, genre, std::span(&taille, 1)); !r) return r;
  return envoyer_zone_chiffree(canal, 0);
}

Resultat<TrameRecue> recevoir_trame_chiffree(CanalChiffre& canal) {
  if (!sodium_pret()) return Erreur{texte_code_incorrect};
  if (canal.nb_servies == canal.nb_lues) {
    // One frame, waited for; then those that have already arrived whole, without waiting.
    canal.nb_lues = canal.nb_servies = 0;
    if (canal.lues.size() < trames_en_parallele) canal.lues.resize(trames_en_parallele);
    auto taille = lire_trame_dans(canal.socket, canal.lues[0].chiffre);
    if (!taille) return taille.erreur();
    canal.lues[0].taille = *taille;
    canal.nb_lues = 1;
    while (canal.nb_lues < trames_en_parallele && trame_entiere_en_attente(canal.socket)) {
      TrameLue& lue = canal.lues[canal.nb_lues];
      auto t = lire_trame_dans(canal.socket, lue.chiffre);
      if (!t) break;  // cannot happen with the bytes there; the next read reports what follows
      lue.taille = *t;
      ++canal.nb_lues;
    }
    const std::uint64_t base = canal.compteur_reception;
    std::size_t octets = 0;
    for (std::size_t i = 0; i < canal.nb_lues; ++i) octets += canal.lues[i].taille;
    cote_a_cote(canal.nb_lues, octets,
                [&](std::size_t i) { dechiffrer(canal.lues[i], base + i, canal.cle_reception); });
  }
  TrameLue& lue = canal.lues[canal.nb_servies++];
  // Read ahead under a counter that a failed frame before it did not take: its turn's counter now.
  if (lue.compteur_essaye != canal.compteur_reception) dechiffrer(lue, canal.compteur_reception, canal.cle_reception);
  if (!lue.authentifiee) return Erreur{texte_code_incorrect};
  ++canal.compteur_reception;
  if (lue.taille_clair == 0) return Erreur{texte_trame_vide};
  return TrameRecue{lue.clair[0], std::span<const unsigned char>(lue.clair.data() + 1, lue.taille_clair - 1)};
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
