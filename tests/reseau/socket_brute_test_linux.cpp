/*
 * Linux side of the raw socket helpers: buffer sizes and shutdown go straight to setsockopt and
 * shutdown on the descriptor, a connection is made from a chosen loopback source, and listener
 * shutdown is handed to couper_ecouteur.
 */
#include "reseau/socket_brute.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "reseau/ecouteur_coupe.h"

namespace kvt_test {

namespace {
int descr(const Socket& socket) { return static_cast<int>(socket.poignee()); }
}  // namespace

void fixer_tampon_reception(Socket& socket, int octets) {
  ::setsockopt(descr(socket), SOL_SOCKET, SO_RCVBUF, &octets, sizeof octets);
}

void fixer_tampon_envoi(Socket& socket, int octets) {
  ::setsockopt(descr(socket), SOL_SOCKET, SO_SNDBUF, &octets, sizeof octets);
}

void couper_les_deux_sens(Socket& socket) { ::shutdown(descr(socket), SHUT_RDWR); }

std::optional<Socket> connexion_depuis(const char* source, std::uint16_t port) {
  // Non-blocking so that the connect below can be bounded by poll's one-second wait.
  Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &a.sin_addr);
  // Binding first fixes the source address; port zero lets the system pick one.
  if (::bind(descr(s), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::nullopt;
  sockaddr_in d{};
  d.sin_family = AF_INET;
  d.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &d.sin_addr);
  if (::connect(descr(s), reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) {
    if (errno != EINPROGRESS) return std::nullopt;
    // EINPROGRESS is the usual non-blocking case: writable within 1000 ms, then SO_ERROR zero,
    // means accepted.
    pollfd p{descr(s), POLLOUT, 0};
    int erreur = 0;
    socklen_t taille = sizeof erreur;
    if (::poll(&p, 1, 1000) != 1 || ::getsockopt(descr(s), SOL_SOCKET, SO_ERROR, &erreur, &taille) != 0 ||
        erreur != 0)
      return std::nullopt;
  }
  // Back to blocking mode, as callers expect.
  if (!mode_non_bloquant(s, false)) return std::nullopt;
  return s;
}

bool couper_ecoute(std::uint16_t port) { return couper_ecouteur(port); }

}  // namespace kvt_test
