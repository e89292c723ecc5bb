/*
 * Holds the socket's move assignment, the parsing and printing of "ip:port" texts, and the count
 * of how far a send of several pieces has got.
 */
#include "plateforme/sockets.h"

#include <utility>

#include <fmt/format.h>

#include "plateforme/interne.h"

Socket& Socket::operator=(Socket&& autre) noexcept {
  // Self-assignment does nothing. Otherwise this socket is closed first, then the other's handle,
  // deadline and cancel flag are taken, which leaves the other empty.
  if (this != &autre) {
    fermer();
    fd_ = std::exchange(autre.fd_, poignee_absente);
    echeance_ = std::exchange(autre.echeance_, std::nullopt);
    annulation_ = std::exchange(autre.annulation_, nullptr);
  }
  return *this;
}

std::optional<AdresseSocket> lire_adresse_socket(std::string_view texte) {
  std::string_view ip;
  std::string_view port;
  if (!texte.empty() && texte.front() == '[') {
    auto fin = texte.find("]:");
    if (fin == std::string_view::npos) return std::nullopt;
    ip = texte.substr(1, fin - 1);
    port = texte.substr(fin + 2);
  } else {
    auto deux_points = texte.find(':');
    if (deux_points == std::string_view::npos || texte.find(':', deux_points + 1) != std::string_view::npos)
      return std::nullopt;
    ip = texte.substr(0, deux_points);
    port = texte.substr(deux_points + 1);
  }
  // At most five digits keep the value within std::uint32_t. Values from 65536 to 99999 are
  // refused at the next check.
  if (port.empty() || port.size() > 5) return std::nullopt;
  std::uint32_t numero = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    numero = numero * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (numero > 65535) return std::nullopt;
  AdresseSocket adresse{std::string(ip), static_cast<std::uint16_t>(numero)};
  const int famille = famille_adresse_ip(adresse.ip);
  if (famille == 0) return std::nullopt;
  // An IPv6 address must come in brackets and an IPv4 one without.
  if ((famille == 6) != (texte.front() == '[')) return std::nullopt;
  return adresse;
}

void avancer_morceaux(std::span<const std::span<const unsigned char>> morceaux, std::size_t& premier,
                      std::size_t& deja, std::size_t envoyes) {
  // Example: pieces of 3 and 5 bytes, premier 0, deja 1, with 6 bytes sent. Two bytes finish the
  // first piece, so premier becomes 1 and deja becomes 4. Empty pieces are stepped over.
  while (premier < morceaux.size() && envoyes >= morceaux[premier].size() - deja) {
    envoyes -= morceaux[premier].size() - deja;
    ++premier;
    deja = 0;
  }
  deja += envoyes;
}

std::string texte_adresse_socket(const AdresseSocket& adresse) {
  if (adresse.ip.find(':') != std::string::npos) return fmt::format("[{}]:{}", adresse.ip, adresse.port);
  return fmt::format("{}:{}", adresse.ip, adresse.port);
}
