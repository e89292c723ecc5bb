/*
 * Reads and writes length-prefixed frames on a socket: the 4-byte header comes first, then exactly
 * that many payload bytes. lire_trame builds on lire_trame_dans with a fresh buffer.
 */
#include "reseau/trame.h"

#include <array>
#include <cstdint>

Resultat<std::size_t> lire_trame_dans(Socket& socket, std::vector<unsigned char>& tampon) {
  std::array<unsigned char, 4> entete{};
  if (auto r = recevoir_exact(socket, entete); !r) return r.erreur();
  const std::uint32_t longueur = longueur_trame(entete.data());
  // Checked before any resize, so a bad header never allocates a large buffer.
  if (longueur > taille_trame_max) return Erreur{texte_trame_invalide};
  // The buffer only grows, so bytes past `longueur` may be left from an earlier frame; callers use
  // the returned size.
  if (tampon.size() < longueur) tampon.resize(longueur);
  if (auto r = recevoir_exact(socket, std::span(tampon.data(), longueur)); !r) return r.erreur();
  return std::size_t{longueur};
}

Resultat<std::vector<unsigned char>> lire_trame(Socket& socket) {
  std::vector<unsigned char> charge;
  auto longueur = lire_trame_dans(socket, charge);
  if (!longueur) return longueur.erreur();
  charge.resize(*longueur);
  return charge;
}

Resultat<void> ecrire_trame(Socket& socket, std::span<const unsigned char> octets) {
  std::array<unsigned char, 4> entete{};
  ecrire_longueur_trame(entete.data(), static_cast<std::uint32_t>(octets.size()));
  if (auto r = envoyer_tout(socket, entete); !r) return r;
  // The payload goes only once the whole header was sent.
  return envoyer_tout(socket, octets);
}
