// Plain frames of the transfer connection: a 4-byte big-endian length, then the payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plateforme/sockets.h"
#include "socle/resultat.h"

// Largest payload a reader accepts (room for 1 MiB of file data, its kind byte and tag).
inline constexpr std::size_t taille_trame_max = 0x101000;

inline constexpr const char* texte_trame_invalide = "trame invalide";

// The length that begins a frame, read from or written to its 4 bytes.
inline std::uint32_t longueur_trame(const unsigned char* entete) {
  return (std::uint32_t{entete[0]} << 24) | (std::uint32_t{entete[1]} << 16) | (std::uint32_t{entete[2]} << 8) |
         std::uint32_t{entete[3]};
}
inline void ecrire_longueur_trame(unsigned char* entete, std::uint32_t longueur) {
  entete[0] = static_cast<unsigned char>(longueur >> 24);
  entete[1] = static_cast<unsigned char>(longueur >> 16);
  entete[2] = static_cast<unsigned char>(longueur >> 8);
  entete[3] = static_cast<unsigned char>(longueur);
}

// One frame; a length above taille_trame_max fails with "trame invalide" before any payload byte is read.
Resultat<std::vector<unsigned char>> lire_trame(Socket& socket);
// The same into a buffer kept from frame to frame (it only grows): the payload's length.
Resultat<std::size_t> lire_trame_dans(Socket& socket, std::vector<unsigned char>& tampon);
// Sends the length then the payload; the size is not checked here.
Resultat<void> ecrire_trame(Socket& socket, std::span<const unsigned char> octets);
