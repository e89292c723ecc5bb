/*
 * Windows versions of the raw socket helpers that let the tests act below the Socket class:
 * setting buffer sizes, shutting a socket in both directions, opening a TCP connection from a
 * chosen local source address, and shutting whichever listening socket of the process is bound to
 * a given port. Each helper reaches the Winsock handle through sock(), which casts what
 * Socket::poignee() returns.
 */
#include "reseau/socket_brute.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

namespace kvt_test {

namespace {
SOCKET sock(const Socket& socket) { return static_cast<SOCKET>(socket.poignee()); }
}  // namespace

void fixer_tampon_reception(Socket& socket, int octets) {
  ::setsockopt(sock(socket), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&octets), sizeof octets);
}

void fixer_tampon_envoi(Socket& socket, int octets) {
  ::setsockopt(sock(socket), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&octets), sizeof octets);
}

void couper_les_deux_sens(Socket& socket) { ::shutdown(sock(socket), SD_BOTH); }

std::optional<Socket> connexion_depuis(const char* source, std::uint16_t port) {
  // An UDP socket of the program's first: Winsock started.
  (void)ouvrir_udp({"127.0.0.1", 0});
  // The handle is made non-inheritable so child processes started by a test do not hold the
  // connection open.
  Socket s(static_cast<PoigneeSysteme>(
      ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT)));
  if (!s.valide()) return std::nullopt;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &a.sin_addr);
  // sin_port stays zero, so the system picks the local port; only the source address is fixed.
  if (::bind(sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return std::nullopt;
  if (!mode_non_bloquant(s, true)) return std::nullopt;
  sockaddr_in d{};
  d.sin_family = AF_INET;
  d.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &d.sin_addr);
  // In non-blocking mode the connect returns WSAEWOULDBLOCK, and select then waits at most one
  // second; a refused connect shows in the error set, so anything but the socket alone ready for
  // writing gives nullopt.
  if (::connect(sock(s), reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) {
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return std::nullopt;
    fd_set ecriture;
    fd_set erreur;
    FD_ZERO(&ecriture);
    FD_ZERO(&erreur);
    FD_SET(sock(s), &ecriture);
    FD_SET(sock(s), &erreur);
    timeval t{1, 0};
    if (::select(0, nullptr, &ecriture, &erreur, &t) != 1 || !FD_ISSET(sock(s), &ecriture)) return std::nullopt;
  }
  // The caller gets the socket back in blocking mode.
  if (!mode_non_bloquant(s, false)) return std::nullopt;
  return s;
}

bool couper_ecoute(std::uint16_t port) {
  // Windows lists no handles of a process: socket values are handle values, multiples of 4, tried in turn.
  for (std::uintptr_t h = 4; h < (1u << 20); h += 4) {
    const auto s = static_cast<SOCKET>(h);
    BOOL ecoute = FALSE;
    int t = sizeof ecoute;
    // SO_ACCEPTCONN is nonzero only for a listening socket, and a value that is no socket fails
    // the call, so both are skipped.
    if (::getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&ecoute), &t) != 0 || !ecoute) continue;
    sockaddr_storage a{};
    int ta = sizeof a;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &ta) != 0) continue;
    std::uint16_t p = 0;
    if (a.ss_family == AF_INET) p = ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6) p = ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    // Families other than IPv4 and IPv6 leave p at 0, and p is then compared with the port as it
    // stands.
    if (p != port) continue;
    // Only the first match is shut; the result tells whether that shutdown worked, and false means
    // no listener on the port was found.
    return ::shutdown(s, SD_BOTH) == 0;
  }
  return false;
}

}  // namespace kvt_test
