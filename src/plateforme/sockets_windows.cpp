#ifdef _WIN32

#include "plateforme/sockets.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "plateforme/systeme.h"
#include "plateforme/win32.h"

// Winsock: the waits over several sockets and the receive that never waits. Not written yet (TCP with
// deadlines and cancellation, the UDP broadcast): every other operation answers "not available".

namespace {

Erreur socket_non_disponible() { return Erreur{erreur_systeme(WSAEOPNOTSUPP)}; }

SOCKET socket_de(const Socket& socket) { return static_cast<SOCKET>(socket.poignee()); }

Erreur erreur_wsa(int code) { return Erreur{erreur_systeme(code)}; }

}  // namespace

void Socket::fermer() {
  if (fd_ != poignee_absente) closesocket(static_cast<SOCKET>(fd_));
  fd_ = poignee_absente;
}

std::optional<AdresseSocket> lire_adresse_socket(std::string_view) { return std::nullopt; }

std::string texte_adresse_socket(const AdresseSocket& adresse) {
  if (adresse.ip.find(':') != std::string::npos) return "[" + adresse.ip + "]:" + std::to_string(adresse.port);
  return adresse.ip + ":" + std::to_string(adresse.port);
}

Resultat<Socket> connecter_tcp(const AdresseSocket&, int, const std::atomic<bool>*) {
  return socket_non_disponible();
}
Resultat<Socket> ecouter_tcp(const AdresseSocket&, int) { return socket_non_disponible(); }
Resultat<std::uint16_t> port_local(const Socket&) { return socket_non_disponible(); }
Resultat<void> mode_non_bloquant(Socket&, bool) { return socket_non_disponible(); }
Resultat<std::optional<ConnexionAcceptee>> accepter_connexion(Socket&) { return socket_non_disponible(); }
bool ecoute_active(const Socket&) { return false; }
void attendre_connexion(Socket&, int delai_ms) { Sleep(static_cast<DWORD>(delai_ms)); }
Resultat<void> fixer_delai_reception(Socket&, int) { return socket_non_disponible(); }
Resultat<void> sans_delai_envoi(Socket&) { return socket_non_disponible(); }
Resultat<void> envoyer_tout(Socket&, std::span<const unsigned char>) { return socket_non_disponible(); }
Resultat<void> envoyer_tout_plusieurs(Socket&, std::span<const std::span<const unsigned char>>) {
  return socket_non_disponible();
}
Resultat<void> recevoir_exact(Socket&, std::span<unsigned char>) { return socket_non_disponible(); }
Resultat<std::size_t> recevoir_disponible(Socket&, std::span<unsigned char>) { return socket_non_disponible(); }
Resultat<Socket> dupliquer_socket(Socket&) { return socket_non_disponible(); }
void couper_reception(Socket&) {}
Resultat<std::pair<Socket, Socket>> paire_sockets() { return socket_non_disponible(); }
Resultat<Socket> ouvrir_udp(const AdresseSocket&) { return socket_non_disponible(); }
Resultat<void> autoriser_diffusion(Socket&) { return socket_non_disponible(); }
Resultat<void> envoyer_datagramme(Socket&, const AdresseSocket&, std::span<const unsigned char>) {
  return socket_non_disponible();
}
Resultat<Datagramme> recevoir_datagramme(Socket&, std::size_t) { return socket_non_disponible(); }
std::optional<std::string> adresse_ipv4_sortante() { return std::nullopt; }
std::size_t octets_en_attente(Socket&) { return 0; }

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
