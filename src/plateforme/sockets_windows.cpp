// The sockets service on Winsock: the waits over several sockets and the receive that never waits.
#ifdef _WIN32

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "plateforme/sockets.h"
#include "plateforme/systeme.h"

namespace {

SOCKET socket_de(const Socket& socket) { return static_cast<SOCKET>(socket.descripteur()); }

Erreur erreur_wsa(int code) { return Erreur{erreur_systeme(code)}; }

}  // namespace

Resultat<std::size_t> attendre_sockets(std::span<SocketSurveillee> sockets, int delai_ms) {
  std::vector<WSAPOLLFD> p(sockets.size());
  for (std::size_t i = 0; i < sockets.size(); ++i) p[i] = {socket_de(*sockets[i].socket), POLLRDNORM, 0};
  const int n = ::WSAPoll(p.data(), static_cast<ULONG>(p.size()), std::max(delai_ms, 0));
  if (n == SOCKET_ERROR) return erreur_wsa(::WSAGetLastError());
  for (std::size_t i = 0; i < sockets.size(); ++i) sockets[i].prete = p[i].revents != 0;
  return static_cast<std::size_t>(n);
}

Resultat<std::size_t> recevoir_sans_attendre(Socket& socket, std::span<unsigned char> tampon) {
  // Winsock has no per-call "do not wait": a receive is made only once the socket has something.
  WSAPOLLFD p{socket_de(socket), POLLRDNORM, 0};
  const int pret = ::WSAPoll(&p, 1, 0);
  if (pret == SOCKET_ERROR) return erreur_wsa(::WSAGetLastError());
  if (pret == 0) return std::size_t{0};
  const int taille = static_cast<int>(std::min<std::size_t>(tampon.size(), INT_MAX));
  const int n = ::recv(socket_de(socket), reinterpret_cast<char*>(tampon.data()), taille, 0);
  if (n == SOCKET_ERROR) {
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK) return std::size_t{0};
    return erreur_wsa(code);
  }
  if (n == 0 && !tampon.empty()) return Erreur{texte_connexion_fermee};
  return static_cast<std::size_t>(n);
}

#endif
