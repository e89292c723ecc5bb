// TCP and UDP sockets: connections and listeners with time-outs in milliseconds, datagrams and
// broadcasts. Failures carry the system's error text.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plateforme/plateforme.h"
#include "socle/resultat.h"

inline constexpr std::uint16_t port_transfert = 47290;
inline constexpr std::uint16_t port_decouverte = 47291;

// Text of a stream that ended before the bytes awaited.
inline constexpr const char* texte_connexion_fermee = "connexion fermée par l'autre PC";

// The longest a wait of a socket with a cancel flag goes without looking at it.
inline constexpr int pas_annulation_ms = 100;

// Owns one socket and closes it when it goes away.
class Socket {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  Socket() = default;
  explicit Socket(PoigneeSysteme poignee) : fd_(poignee) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& autre) noexcept
      : fd_(std::exchange(autre.fd_, poignee_absente)), echeance_(std::exchange(autre.echeance_, std::nullopt)),
        annulation_(std::exchange(autre.annulation_, nullptr)) {}
  Socket& operator=(Socket&& autre) noexcept;
  ~Socket() { fermer(); }

  bool valide() const { return fd_ != poignee_absente; }
  // Linux: the file descriptor; Windows: the SOCKET.
  PoigneeSysteme poignee() const { return fd_; }
  void fermer();
  // Past this moment every receive and send of this handle fails with the system's time-out text, however
  // slowly the bytes come; absent (the default), they wait as the socket's own settings say.
  const std::optional<Instant>& echeance() const { return echeance_; }
  void fixer_echeance(std::optional<Instant> echeance) { echeance_ = echeance; }
  // While a flag is given, every wait of this handle (to connect, receive or send) looks at it at least every
  // pas_annulation_ms, and fails with kind Annulee once it is up. The flag outlives the handle's use.
  const std::atomic<bool>* annulation() const { return annulation_; }
  void fixer_annulation(const std::atomic<bool>* annulation) { annulation_ = annulation; }

 private:
  PoigneeSysteme fd_ = poignee_absente;
  std::optional<Instant> echeance_;
  const std::atomic<bool>* annulation_ = nullptr;
};

// An IP address written as the system writes it (IPv4 dotted, IPv6 without brackets) and a port.
struct AdresseSocket {
  std::string ip;
  std::uint16_t port = 0;
};

// "a.b.c.d:port" or "[v6]:port"; absent for anything else (host names are not looked up).
std::optional<AdresseSocket> lire_adresse_socket(std::string_view texte);
// The same forms, back to text.
std::string texte_adresse_socket(const AdresseSocket& adresse);

// TCP. The wait for the connection ends early, with kind Annulee, when `annulation` goes up; the socket
// returned keeps the flag.
Resultat<Socket> connecter_tcp(const AdresseSocket& adresse, int delai_ms = 10'000,
                               const std::atomic<bool>* annulation = nullptr);
Resultat<Socket> ecouter_tcp(const AdresseSocket& adresse = {"0.0.0.0", port_transfert}, int file_attente = 128);
// The port a socket is bound to (useful after binding port 0).
Resultat<std::uint16_t> port_local(const Socket& socket);
Resultat<void> mode_non_bloquant(Socket& socket, bool non_bloquant);
// A pending connection with the peer's IP address, or absent when none waits; never blocks when the
// listener is non-blocking. The connection comes back in blocking mode.
struct ConnexionAcceptee {
  Socket socket;
  std::string ip;
};
Resultat<std::optional<ConnexionAcceptee>> accepter_connexion(Socket& ecouteur);
// The socket still listens (a listener shut down, closed or in error no longer does).
bool ecoute_active(const Socket& ecouteur);
// Waits until a connection is pending on the listener or the delay has passed, whichever comes first.
void attendre_connexion(Socket& ecouteur, int delai_ms);
// One socket watched by attendre_sockets; `prete` is set on return when something came: bytes or the end of
// the stream to read, a connection to accept on a listener, or an error (the next call on it says which).
struct SocketSurveillee {
  const Socket* socket = nullptr;
  bool prete = false;
};
// Waits until at least one of the sockets is ready or the delay has passed: how many are ready (0 when the
// delay passed first).
Resultat<std::size_t> attendre_sockets(std::span<SocketSurveillee> sockets, int delai_ms);
// A time-out of 0 waits forever.
Resultat<void> fixer_delai_reception(Socket& socket, int delai_ms);
Resultat<void> sans_delai_envoi(Socket& socket);  // TCP_NODELAY
Resultat<void> envoyer_tout(Socket& socket, std::span<const unsigned char> octets);
// Sends the pieces one after the other in as few calls as the system allows.
Resultat<void> envoyer_tout_plusieurs(Socket& socket, std::span<const std::span<const unsigned char>> morceaux);
// Fills the buffer; a stream that ends first fails with texte_connexion_fermee.
Resultat<void> recevoir_exact(Socket& socket, std::span<unsigned char> tampon);
// Waits for at least one byte and takes what has arrived, up to the buffer's size: the count. A stream
// that has ended fails with texte_connexion_fermee.
Resultat<std::size_t> recevoir_disponible(Socket& socket, std::span<unsigned char> tampon);
// Takes what has arrived, up to the buffer's size, without waiting: the count, 0 when nothing waits. A
// stream that has ended fails with texte_connexion_fermee.
Resultat<std::size_t> recevoir_sans_attendre(Socket& socket, std::span<unsigned char> tampon);
// A second handle on the same socket (closing one leaves the other open).
Resultat<Socket> dupliquer_socket(Socket& socket);
// Ends reception on the socket: a receive waiting on it, on any handle, returns at once.
void couper_reception(Socket& socket);
// Two connected stream sockets of this process (a local pipe in both directions).
Resultat<std::pair<Socket, Socket>> paire_sockets();

// UDP.
Resultat<Socket> ouvrir_udp(const AdresseSocket& adresse = {"0.0.0.0", 0});
Resultat<void> autoriser_diffusion(Socket& socket);
Resultat<void> envoyer_datagramme(Socket& socket, const AdresseSocket& destination,
                                  std::span<const unsigned char> octets);
struct Datagramme {
  std::vector<unsigned char> octets;
  std::string ip;  // sender's address, without port
};
// One datagram of at most taille_max bytes; a longer one is consumed and fails.
Resultat<Datagramme> recevoir_datagramme(Socket& socket, std::size_t taille_max);

// The local IPv4 address this computer would send from towards 10.255.255.255 port 1: a UDP socket is
// connected there (which sends nothing) and its own address read. Absent when no route gives one, or when it
// is a loopback or unspecified address. Never waits.
std::optional<std::string> adresse_ipv4_sortante();

// Bytes already received and waiting to be read, without blocking (0 when none or on failure).
std::size_t octets_en_attente(Socket& socket);
