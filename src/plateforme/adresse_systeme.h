// An address of the sockets service as the system's socket calls take it, and back: the same on both
// systems, their headers apart. For the sockets sources of the platform layer only.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstdint>
#include <optional>
#include <string>

#include "plateforme/sockets.h"

struct AdresseSys {
  sockaddr_storage stockage{};
  socklen_t taille = 0;
  const sockaddr* sa() const { return reinterpret_cast<const sockaddr*>(&stockage); }
};

// Absent for anything but an IPv4 or IPv6 address written as the system writes it.
inline std::optional<AdresseSys> vers_sys(const AdresseSocket& adresse) {
  AdresseSys a;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&a.stockage);
  if (::inet_pton(AF_INET, adresse.ip.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(adresse.port);
    a.taille = sizeof(sockaddr_in);
    return a;
  }
  a.stockage = {};
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.stockage);
  if (::inet_pton(AF_INET6, adresse.ip.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(adresse.port);
    a.taille = sizeof(sockaddr_in6);
    return a;
  }
  return std::nullopt;
}

// The IP text of a system address; empty for another family.
inline std::string ip_de(const sockaddr_storage& s) {
  char texte[INET6_ADDRSTRLEN] = {};
  if (s.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&s)->sin_addr, texte, sizeof texte);
  } else if (s.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&s)->sin6_addr, texte, sizeof texte);
  }
  return texte;
}

// The port of a system address; 0 for another family.
inline std::uint16_t port_de(const sockaddr_storage& s) {
  if (s.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&s)->sin_port);
  if (s.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&s)->sin6_port);
  return 0;
}
