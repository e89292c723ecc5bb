#ifdef _WIN32

#include "plateforme/sockets.h"

#include "plateforme/systeme.h"
#include "plateforme/win32.h"

// Not written yet for Windows (Winsock: TCP with deadlines and cancellation, the UDP broadcast): every
// operation answers "not available".

namespace {

Erreur socket_non_disponible() { return Erreur{erreur_systeme(WSAEOPNOTSUPP)}; }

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

Resultat<Socket> connecter_tcp(const AdresseSocket&, int) { return socket_non_disponible(); }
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

#endif
