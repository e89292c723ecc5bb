// SPAKE2 in symmetric mode over edwards25519, keyed by the pairing code: both PCs send one 33-byte
// message and derive the same 32-byte key when they typed the same digits.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commun/cle_secrete.h"
#include "socle/resultat.h"

inline constexpr std::size_t taille_message_spake2 = 33;
inline constexpr unsigned char octet_cote_symetrique = 0x53;  // 'S'
// Identity shared by both sides of the symmetric exchange.
inline constexpr std::string_view identite_spake2 = "kvt-migration-3";

using MessageSpake2 = std::array<unsigned char, taille_message_spake2>;

// The secrets of an exchange under way; all zeroed when it goes away.
struct EtatSpake2 {
  std::vector<unsigned char> mot_de_passe;  // the code's digits
  CleSecrete scalaire;       // this side's secret scalar x
  CleSecrete scalaire_mdp;   // the password scalar w
  CleSecrete point_mdp;      // w·S, removed from the peer's point
  std::array<unsigned char, 32> point_envoye{};  // x·G + w·S
  EtatSpake2() = default;
  EtatSpake2(EtatSpake2&&) = default;
  EtatSpake2& operator=(EtatSpake2&&) = default;
  ~EtatSpake2();
};

struct DebutSpake2 {
  EtatSpake2 etat;
  MessageSpake2 message{};
};

// Starts an exchange with the digits of the code (other characters are dropped). Fails only when the
// system's generator does.
Resultat<DebutSpake2> debut_spake2(std::string_view code);
// The key of the exchange from the peer's message: fails when it is not 33 bytes, its side byte is not
// 0x53 or its point is not a valid point of the group.
Resultat<CleSecrete> fin_spake2(const EtatSpake2& etat, std::span<const unsigned char> message_pair);

// The password scalar: HKDF-SHA-256 (empty salt, info "SPAKE2 pw", 48 bytes) read as a big-endian
// number, reduced modulo the group order; little-endian bytes as the group operations take them.
CleSecrete scalaire_mot_de_passe(std::string_view mot_de_passe);
