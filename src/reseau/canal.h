// The encrypted channel of a transfer: one key and one frame counter per direction, ChaCha20-Poly1305
// frames whose nonce is the counter, and the JSON messages sent in them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "commun/cle_secrete.h"
#include "plateforme/sockets.h"
#include "socle/resultat.h"

// Context labels of the two direction keys (35 bytes each).
inline constexpr std::string_view contexte_ancien_vers_nouveau = "kvt-migration-3 cle ancien->nouveau";
inline constexpr std::string_view contexte_nouveau_vers_ancien = "kvt-migration-3 cle nouveau->ancien";
static_assert(contexte_ancien_vers_nouveau.size() == 35 && contexte_nouveau_vers_ancien.size() == 35);

inline constexpr std::size_t taille_donnees_max = 1 << 20;  // file data per frame
inline constexpr std::size_t taille_tag_trame = 16;  // the authentication tag of each encrypted frame

inline constexpr const char* texte_trame_non_authentifiee = "code incorrect ou données modifiées";
inline constexpr const char* texte_trame_vide = "trame vide";
inline constexpr const char* texte_message_inattendu = "message inattendu";
inline constexpr const char* texte_chiffrement = "chiffrement";

enum class GenreTrame : std::uint8_t { Message = 0, Donnees = 1 };

// Frames encrypted, or decrypted, side by side when several are at hand.
inline constexpr std::size_t trames_en_parallele = 4;
// What the channel's own reading thread may hold ahead of the caller: at most this many frames, and a
// new frame is read only while the buffers of those held take fewer bytes than the second figure (many
// small frames, few large ones).
inline constexpr std::size_t trames_lues_en_avance = 512;
inline constexpr std::size_t octets_lus_en_avance = 16 << 20;
// Buffers at least this large are kept apart from the ring once their frame is used (the next large
// frame takes them), within octets_lus_en_avance / 2 bytes; those under the second size stay in their
// place, those between are freed: what the ring keeps stays small however many frames it holds.
inline constexpr std::size_t taille_tampon_grand = 64 * 1024;
inline constexpr std::size_t taille_tampon_garde = 16 * 1024;

// A frame read, and its plaintext when it authenticated under `compteur_essaye`.
struct TrameLue {
  std::vector<unsigned char> chiffre;
  std::size_t taille = 0;
  std::vector<unsigned char> clair;
  std::size_t taille_clair = 0;
  std::uint64_t compteur_essaye = 0;
  bool authentifiee = false;
  std::size_t charge = 0;  // bytes of its buffers, counted while it is held ahead
  std::size_t octets_tampons = 0;  // bytes of its buffers when last looked at under the reader's lock
};

// Frames taken from the socket by a thread of their own (see lire_en_continu).
struct LectureContinue;
struct ArretLectureContinue {
  void operator()(LectureContinue* lecture) const;
};

// A frame of the deferred output still in clear: its place there, and the counter it is encrypted under.
struct TrameEnClair {
  std::size_t debut = 0;
  GenreTrame genre = GenreTrame::Donnees;
  std::size_t taille = 0;  // bytes of data
  std::uint64_t compteur = 0;
};

// The deferred output encrypted and sent by a thread of its own (see differer_envoi).
struct EnvoiContinu;
struct ArretEnvoiContinu {
  void operator()(EnvoiContinu* envoi) const;
};

// Bytes taken from a socket and not yet used: octets[debut, fin).
struct EntreeTampon {
  std::vector<unsigned char> octets;
  std::size_t debut = 0;
  std::size_t fin = 0;
  bool apres_grande = false;  // the last frame read was a large one
};

// One end of the channel, used by one thread. Its socket closes and its keys turn to zeros when it
// goes away.
struct CanalChiffre {
  // The encryption being made ready in the background, if it still is (see connecter_nouveau_pc): the
  // first frame that needs it waits for it.
  std::jthread preparation;
  Socket socket;
  CleSecrete cle_envoi;
  CleSecrete cle_reception;
  std::uint64_t compteur_envoi = 0;
  std::uint64_t compteur_reception = 0;
  // Working buffers kept from one frame to the next: frames being built (length, kind byte, data, tag),
  // each as large as the largest frame and never cleared (only the pages a frame writes are ever
  // touched: a short message costs one), and the frame last received.
  std::vector<std::unique_ptr<unsigned char[]>> tampons_envoi;
  TrameLue derniere;
  // Bytes taken from the socket ahead of the frames they belong to (small frames come many at a time).
  EntreeTampon entree;
  bool en_continu = false;
  // Small frames kept to be sent together (see differer_envoi), some of them still in clear.
  bool envoi_differe = false;
  std::vector<unsigned char> sortie;
  std::vector<TrameEnClair> en_clair;
  std::unique_ptr<EnvoiContinu, ArretEnvoiContinu> envoi;
  // Last: stopped before the socket closes.
  std::unique_ptr<LectureContinue, ArretLectureContinue> continu;
};

// The old PC's end: sends with the old-to-new key, receives with the new-to-old key.
CanalChiffre ouvrir_canal(Socket socket, const CleSecrete& cle_echange);
// The new PC's end: the same keys, swapped.
CanalChiffre ouvrir_canal_nouveau_pc(Socket socket, const CleSecrete& cle_echange);

Resultat<void> envoyer_trame_chiffree(CanalChiffre& canal, GenreTrame genre, std::span<const unsigned char> donnees);

// Frames built in the channel's buffers ("zones", numbered from 0) and sent together.
// Where the data of zone `rang` goes: taille_donnees_max bytes. Zones already asked for keep their
// place while others are asked for, so that another thread may fill one while this one sends others.
std::span<unsigned char> zone_donnees(CanalChiffre& canal, std::size_t rang);
struct ZoneTrame {
  std::size_t rang = 0;
  GenreTrame genre = GenreTrame::Donnees;
  std::size_t taille = 0;  // bytes of data in the zone
};
// Encrypts the zones in place with the next counters, in the order given (large ones side by side),
// then sends them all in as few calls as the system allows.
Resultat<void> envoyer_zones(CanalChiffre& canal, std::span<const ZoneTrame> zones);
// The same in two steps. A zone already asked for is encrypted in place under the given counter;
// several threads may encrypt distinct zones at once. False when the encryption fails.
bool chiffrer_zone(CanalChiffre& canal, const ZoneTrame& zone, std::uint64_t compteur);
// Zones encrypted under the next counters, sent in this order.
Resultat<void> envoyer_zones_chiffrees(CanalChiffre& canal, std::span<const ZoneTrame> zones);

// Frames laid out in clear as the deferred output holds them (length, kind byte, data, room for the tag),
// built on any thread, then sent in their turn under the next counters: the bytes of their data frames.
// Frames laid out otherwise give texte_chiffrement and nothing is sent.
void ajouter_trame_en_clair(std::vector<unsigned char>& trames, GenreTrame genre,
                            std::span<const unsigned char> donnees);
Resultat<std::uint64_t> envoyer_trames_en_clair(CanalChiffre& canal, std::span<const unsigned char> trames);

struct TrameRecue {
  std::uint8_t genre = 0;  // 0 message, 1 file data, any other value as sent
  std::span<const unsigned char> donnees;  // inside the channel's buffer, until its next receive
};
// A frame that fails to authenticate gives texte_trame_non_authentifiee, of kind CodeIncorrect (another code or
// altered data), and leaves the counter as it was.
Resultat<TrameRecue> recevoir_trame_chiffree(CanalChiffre& canal);
// For a long stream of small frames (the files of a capture): from now on, small frames wait in the
// channel, in clear, until 256 KiB are ready, a large frame goes, the channel receives, or vider_envoi is
// called; then a thread of the channel encrypts them and another sends them while the caller builds the
// next ones (a few such outputs under way at once). Many small files then take one system call. A failure
// of those threads comes back from the next send that waits for them; nothing is sent after it. Frames
// still waiting when the channel goes are not sent.
void differer_envoi(CanalChiffre& canal);
// Sends the frames that wait, and waits until they are sent.
Resultat<void> vider_envoi(CanalChiffre& canal);
// For a long stream of frames on a socket whose receive time-out is set (the transfer after
// pairing): from the next receive on, a thread takes the frames from the socket as they arrive and
// other threads decrypt them ahead of the caller, large ones side by side, small ones a run at a time;
// a receive failure comes in its turn.
void lire_en_continu(CanalChiffre& canal);
// True when the next frame is at hand without waiting for the network (read ahead and decrypted, or
// the failure that comes next), when the channel reads on its own.
bool trame_prete(CanalChiffre& canal);
// What the reading thread holds at this moment (none before it starts): frames read and not yet used
// by the caller (the one last given included), the bytes of their buffers, the bytes kept apart for
// large frames, and the bytes of every buffer of the ring; whether it waits for room.
struct EtatLectureContinue {
  std::size_t trames = 0;
  std::size_t octets = 0;
  std::size_t octets_reserve = 0;
  std::size_t octets_anneau = 0;
  bool attend_place = false;
};
EtatLectureContinue etat_lecture_continue(CanalChiffre& canal);
// The buffer of the frame last received, its data from byte 1 on (the span given with it points there),
// taken out of the channel; `remplacant`, any buffer, takes its place.
std::vector<unsigned char> prendre_trame(CanalChiffre& canal, std::vector<unsigned char> remplacant);

// Compact JSON text (keys in byte order) sent as a frame of kind 0.
Resultat<void> envoyer_texte_message(CanalChiffre& canal, std::string_view json);
// The JSON value of the next frame: "message inattendu" for another kind, the JSON reader's text when
// the data is not JSON.
Resultat<nlohmann::json> recevoir_message(CanalChiffre& canal);
// The same, keeping only the members under `cles` (see lire_membres): for the many messages of a transfer.
Resultat<std::vector<nlohmann::json>> recevoir_membres(CanalChiffre& canal, std::span<const std::string_view> cles);
// The same as recevoir_message for a frame whose payload was read apart from the channel (a reader that
// does not wait).
Resultat<nlohmann::json> ouvrir_message(CanalChiffre& canal, std::span<const unsigned char> charge);
