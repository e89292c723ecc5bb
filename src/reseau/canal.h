// The encrypted channel of a transfer: one key and one frame counter per direction, ChaCha20-Poly1305
// frames whose nonce is the counter, and the JSON messages sent in them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "commun/cle_secrete.h"
#include "commun/json.h"
#include "commun/resultat.h"
#include "plateforme/sockets.h"

// Context labels of the two direction keys (35 bytes each).
inline constexpr std::string_view contexte_ancien_vers_nouveau = "kvt-migration-3 cle ancien->nouveau";
inline constexpr std::string_view contexte_nouveau_vers_ancien = "kvt-migration-3 cle nouveau->ancien";
static_assert(contexte_ancien_vers_nouveau.size() == 35 && contexte_nouveau_vers_ancien.size() == 35);

inline constexpr std::size_t taille_donnees_max = 1 << 20;  // file data per frame
inline constexpr std::size_t taille_tag = 16;

inline constexpr const char* texte_code_incorrect = "code incorrect ou données modifiées";
inline constexpr const char* texte_trame_vide = "trame vide";
inline constexpr const char* texte_message_inattendu = "message inattendu";
inline constexpr const char* texte_chiffrement = "chiffrement";

enum class GenreTrame : std::uint8_t { Message = 0, Donnees = 1 };

// Frames encrypted or decrypted side by side, each on its own thread, when several are at hand.
inline constexpr std::size_t trames_en_parallele = 4;

// A frame read ahead of its turn, and its plaintext when it authenticated under `compteur_essaye`.
struct TrameLue {
  std::vector<unsigned char> chiffre;
  std::size_t taille = 0;
  std::vector<unsigned char> clair;
  std::size_t taille_clair = 0;
  std::uint64_t compteur_essaye = 0;
  bool authentifiee = false;
};

// One end of the channel, used by one thread. Its socket closes and its keys turn to zeros when it
// goes away.
struct CanalChiffre {
  Socket socket;
  CleSecrete cle_envoi;
  CleSecrete cle_reception;
  std::uint64_t compteur_envoi = 0;
  std::uint64_t compteur_reception = 0;
  // Working buffers kept from one frame to the next; they only grow. Frames being built (length, kind
  // byte, data, tag), and frames that had already arrived when one was read, decrypted side by side
  // with the counters they would take; one whose turn comes under another counter is decrypted again.
  std::vector<std::vector<unsigned char>> tampons_envoi;
  std::vector<TrameLue> lues;
  std::size_t nb_lues = 0;
  std::size_t nb_servies = 0;
};

// The old PC's end: sends with the old-to-new key, receives with the new-to-old key.
CanalChiffre ouvrir_canal(Socket socket, const CleSecrete& cle_echange);
// The new PC's end: the same keys, swapped.
CanalChiffre ouvrir_canal_nouveau_pc(Socket socket, const CleSecrete& cle_echange);

Resultat<void> envoyer_trame_chiffree(CanalChiffre& canal, GenreTrame genre, std::span<const unsigned char> donnees);
// Where the data of a frame can be put directly (taille_donnees_max bytes; `rang` below
// trames_en_parallele), so that a file is read straight into its frames.
std::span<unsigned char> zone_donnees(CanalChiffre& canal, std::size_t rang = 0);
// Encrypts the first tailles[i] bytes of zones 0, 1... side by side with the next counters; the zones
// must then be sent in that order with `envoyer_zone_chiffree`, each adding 1 to `compteur_envoi`.
Resultat<void> chiffrer_zones(CanalChiffre& canal, GenreTrame genre, std::span<const std::size_t> tailles);
Resultat<void> envoyer_zone_chiffree(CanalChiffre& canal, std::size_t rang);

struct TrameRecue {
  std::uint8_t genre = 0;  // 0 message, 1 file data, any other value as sent
  std::span<const unsigned char> donnees;  // inside the channel's buffer, until its next receive
};
// A frame that fails to authenticate gives texte_code_incorrect and leaves the counter as it was.
Resultat<TrameRecue> recevoir_trame_chiffree(CanalChiffre& canal);

// Compact JSON text (keys in byte order) sent as a frame of kind 0.
Resultat<void> envoyer_texte_message(CanalChiffre& canal, std::string_view json);
template <class T> Resultat<void> envoyer_message(CanalChiffre& canal, const T& message) {
  auto texte = ecrire_json_compact(message);
  if (!texte) return texte.erreur();
  return envoyer_texte_message(canal, *texte);
}
// The JSON value of the next frame: "message inattendu" for another kind, the JSON reader's text when
// the data is not JSON.
Resultat<nlohmann::json> recevoir_message(CanalChiffre& canal);

// True for the failure that means another code or altered data.
bool est_code_incorrect(const Erreur& erreur);
