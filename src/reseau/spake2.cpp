#include "reseau/spake2.h"

#include <algorithm>
#include <cstring>

#include <sodium.h>

#include "commun/texte.h"
#include "plateforme/aleatoire.h"
#include "reseau/appairage.h"

static_assert(crypto_core_ed25519_BYTES == 32 && crypto_core_ed25519_SCALARBYTES == 32);
static_assert(crypto_core_ed25519_NONREDUCEDSCALARBYTES == 64);

namespace {

// Blinding point of the symmetric mode: the published SPAKE2-Ed25519 constant drawn by hashing the
// seed "symmetric" onto the curve, so that nobody knows its discrete logarithm.
constexpr std::array<unsigned char, 32> point_symetrique{
    0x6f, 0x00, 0xda, 0xe8, 0x7c, 0x1b, 0xe1, 0xa7, 0x3b, 0x59, 0x22, 0xef, 0x43, 0x1c, 0xd8, 0xf5,
    0x78, 0x79, 0x56, 0x9c, 0x22, 0x2d, 0x22, 0xb1, 0xcd, 0x71, 0xe8, 0x54, 0x6a, 0xb8, 0xe6, 0xf1};

constexpr const char* texte_echec = "échange de clés impossible";

bool sodium_pret() {
  static const bool pret = sodium_init() >= 0;
  return pret;
}

// HMAC-SHA-256 of the concatenated parts.
void hmac(std::span<const unsigned char> cle, std::initializer_list<std::span<const unsigned char>> parties,
          unsigned char* sortie) {
  crypto_auth_hmacsha256_state etat;
  static const unsigned char rien = 0;  // libsodium wants a pointer even for empty input
  crypto_auth_hmacsha256_init(&etat, cle.empty() ? &rien : cle.data(), cle.size());
  for (auto partie : parties)
    crypto_auth_hmacsha256_update(&etat, partie.empty() ? &rien : partie.data(), partie.size());
  crypto_auth_hmacsha256_final(&etat, sortie);
  sodium_memzero(&etat, sizeof etat);
}

}  // namespace

EtatSpake2::~EtatSpake2() {
  if (!mot_de_passe.empty()) sodium_memzero(mot_de_passe.data(), mot_de_passe.size());
}

CleSecrete scalaire_mot_de_passe(std::string_view mot_de_passe) {
  sodium_pret();
  // HKDF-SHA-256 with an empty salt: extract, then expand to 48 bytes.
  unsigned char prk[32];
  hmac({}, {octets_texte(mot_de_passe)}, prk);
  const std::string_view info = "SPAKE2 pw";
  unsigned char t[64];
  const unsigned char un = 1;
  const unsigned char deux = 2;
  hmac(prk, {octets_texte(info), {&un, 1}}, t);
  hmac(prk, {{t, 32}, octets_texte(info), {&deux, 1}}, t + 32);
  // The 48 bytes are a big-endian number; the reduction takes 64 little-endian bytes.
  unsigned char grand[64] = {};
  for (std::size_t i = 0; i < 48; ++i) grand[i] = t[47 - i];
  CleSecrete w;
  crypto_core_ed25519_scalar_reduce(w.data(), grand);
  sodium_memzero(prk, sizeof prk);
  sodium_memzero(t, sizeof t);
  sodium_memzero(grand, sizeof grand);
  return w;
}

Resultat<DebutSpake2> debut_spake2(std::string_view code) {
  if (!sodium_pret()) return Erreur{texte_echec};
  DebutSpake2 debut;
  EtatSpake2& e = debut.etat;
  std::string chiffres = mot_de_passe_du_code(code);
  e.mot_de_passe.assign(chiffres.begin(), chiffres.end());
  e.scalaire_mdp = scalaire_mot_de_passe(chiffres);
  if (!chiffres.empty()) sodium_memzero(chiffres.data(), chiffres.size());

  unsigned char aleatoire[64];
  if (auto r = octets_aleatoires(aleatoire); !r) return r.erreur();
  crypto_core_ed25519_scalar_reduce(e.scalaire.data(), aleatoire);
  sodium_memzero(aleatoire, sizeof aleatoire);

  unsigned char xg[32];
  if (crypto_scalarmult_ed25519_base_noclamp(xg, e.scalaire.data()) != 0) return Erreur{texte_echec};
  if (crypto_scalarmult_ed25519_noclamp(e.point_mdp.data(), e.scalaire_mdp.data(), point_symetrique.data()) != 0)
    return Erreur{texte_echec};
  if (crypto_core_ed25519_add(e.point_envoye.data(), xg, e.point_mdp.data()) != 0) return Erreur{texte_echec};
  sodium_memzero(xg, sizeof xg);
  debut.message[0] = octet_cote_symetrique;
  std::copy(e.point_envoye.begin(), e.point_envoye.end(), debut.message.begin() + 1);
  return debut;
}

Resultat<CleSecrete> fin_spake2(const EtatSpake2& etat, std::span<const unsigned char> message_pair) {
  if (!sodium_pret()) return Erreur{texte_echec};
  if (message_pair.size() != taille_message_spake2) return Erreur{"message d'échange de clés de taille invalide"};
  if (message_pair[0] != octet_cote_symetrique) return Erreur{"message d'échange de clés d'un autre mode"};
  const unsigned char* point_pair = message_pair.data() + 1;
  if (crypto_core_ed25519_is_valid_point(point_pair) != 1) return Erreur{"point d'échange de clés invalide"};

  // K = x·(Y − w·S)
  CleSecrete sans_masque;
  CleSecrete k;
  if (crypto_core_ed25519_sub(sans_masque.data(), point_pair, etat.point_mdp.data()) != 0)
    return Erreur{"point d'échange de clés invalide"};
  // Y = w·S leaves the neutral point: only a peer that knows the code sends that. Refusing it would tell
  // such a peer that its guess was right; K is drawn at random instead, and the keys match nothing, as
  // for a wrong code.
  if (crypto_scalarmult_ed25519_noclamp(k.data(), etat.scalaire.data(), sans_masque.data()) != 0)
    if (auto r = octets_aleatoires(std::span(k.data(), k.taille)); !r) return r.erreur();

  // Transcript: SHA-256(password) ‖ SHA-256(identity) ‖ both points in byte order ‖ K.
  unsigned char h_mdp[32];
  unsigned char h_id[32];
  static const unsigned char rien = 0;
  crypto_hash_sha256(h_mdp, etat.mot_de_passe.empty() ? &rien : etat.mot_de_passe.data(), etat.mot_de_passe.size());
  crypto_hash_sha256(h_id, octets_texte(identite_spake2).data(), identite_spake2.size());
  const unsigned char* premier = etat.point_envoye.data();
  const unsigned char* second = point_pair;
  if (std::memcmp(premier, second, 32) > 0) std::swap(premier, second);
  crypto_hash_sha256_state h;
  crypto_hash_sha256_init(&h);
  crypto_hash_sha256_update(&h, h_mdp, sizeof h_mdp);
  crypto_hash_sha256_update(&h, h_id, sizeof h_id);
  crypto_hash_sha256_update(&h, premier, 32);
  crypto_hash_sha256_update(&h, second, 32);
  crypto_hash_sha256_update(&h, k.data(), k.taille);
  CleSecrete cle;
  crypto_hash_sha256_final(&h, cle.data());
  sodium_memzero(&h, sizeof h);
  sodium_memzero(h_mdp, sizeof h_mdp);
  return cle;
}
