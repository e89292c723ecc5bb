#include "reseau/trame.h"

#include <array>
#include <cstdint>

Resultat<std::size_t> lire_trame_dans(Socket& socket, std::vector<unsigned char>& tampon) {
  std::array<unsigned char, 4> entete{};
  if (auto r = recevoir_exact(socket, entete); !r) return r.erreur();
  const std::uint32_t longueur = (std::uint32_t{entete[0]} << 24) | (std::uint32_t{entete[1]} << 16) |
                                 (std::uint32_t{entete[2]} << 8) | std::uint32_t{entete[3]};
  if (longueur > taille_trame_max) return Erreur{texte_trame_invalide};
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
  const auto longueur = static_cast<std::uint32_t>(octets.size());
  const std::array<unsigned char, 4> entete{
      static_cast<unsigned char>(longueur >> 24), static_cast<unsigned char>(longueur >> 16),
      static_cast<unsigned char>(longueur >> 8), static_cast<unsigned char>(longueur)};
  if (auto r = envoyer_tout(socket, entete); !r) return r;
  return envoyer_tout(socket, octets);
}
