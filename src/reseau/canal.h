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

// One end of the channel, used by one thread. Its socket closes and its keys turn to zeros when it
// goes away.
struct CanalChiffre {
  Socket socket;
  CleSecrete cle_envoi;
  CleSecrete cle_reception;
  std::uint64_t compteur_envoi = 0;
  std::uint64_t compteur_reception = 0;
  // Frame buffers kept from one frame to the next (length, kind byte, data, tag); they only grow.
  std::vector<unsigned char> tampon_envoi;
  std::vector<unsigned char> tampon_reception;
};

// The old PC's end: sends with the old-to-new key, receives with the new-to-old key.
CanalChiffre ouvrir_canal(Socket socket, const CleSecrete& cle_echange);
// The new PC's end: the same keys, swapped.
CanalChiffre ouvrir_canal_nouveau_pc(Socket socket, const CleSecrete& cle_echange);

Resultat<void> envoyer_trame_chiffree(CanalChiffre& canal, GenreTrame genre, std::span<const unsigned char> donnees);
// Where the data of the next frame can be put directly (taille_donnees_max bytes), so that a file is
// read straight into the frame; `envoyer_zone` then sends its first n bytes as a frame of that kind.
std::span<unsigned char> zone_donnees(CanalChiffre& canal);
Resultat<void> envoyer_zone(CanalChiffre& canal, GenreTrame genre, std::size_t n);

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
