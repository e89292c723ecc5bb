// What the network tests do to a socket below the program's own functions, on each system
// (socket_brute_test_linux.cpp, socket_brute_test_windows.cpp), and the system's codes they expect.
#pragma once

#include <cstdint>
#include <optional>

#include "plateforme/plateforme.h"
#include "plateforme/sockets.h"

namespace kvt_test {

// A deadline or a receive time-out passed; a receive time-out of the socket's own (Linux: EAGAIN).
inline constexpr int code_delai_depasse = sous_linux ? 110 : 10060;
inline constexpr int code_rien_recu = sous_linux ? 11 : 10060;
inline constexpr int code_connexion_refusee = sous_linux ? 111 : 10061;
inline constexpr int code_adresse_prise = sous_linux ? 98 : 10048;
// Windows: a port its holder keeps for itself alone.
inline constexpr int code_adresse_prise_seul = sous_linux ? 98 : 10013;
// A send on a connection the peer has closed.
inline constexpr int code_connexion_perdue = sous_linux ? 32 : 10054;

// The system's buffer of the socket for receiving or for sending, in bytes.
void fixer_tampon_reception(Socket& socket, int octets);
void fixer_tampon_envoi(Socket& socket, int octets);
// Ends both directions of the connection, for every handle on it.
void couper_les_deux_sens(Socket& socket);
// A TCP connection to 127.0.0.1 on `port` made from the loopback address `source`, in blocking mode;
// absent when it is not accepted within a second.
std::optional<Socket> connexion_depuis(const char* source, std::uint16_t port);
// Shuts down, from outside its thread, the socket of this process that listens on a port: the way a
// listener dies under a reception (the system takes the interface away, a handle goes bad). True when one
// was found and shut down.
bool couper_ecoute(std::uint16_t port);

}  // namespace kvt_test
