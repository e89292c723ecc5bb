/*
 * Linux sockets for the program: TCP connect, listen and accept, byte-stream sends and receives,
 * UDP datagrams and a few socket options, each failure carried as an Erreur built from errno.
 * Stream calls pass through pret_avant_echeance and attendre_pret. A socket with a deadline or a
 * cancel flag waits in poll and makes each call with MSG_DONTWAIT, retrying on EAGAIN. One with
 * neither blocks in the call itself. Descriptors are made close-on-exec, and connecter_tcp hands
 * its socket back in blocking mode with the cancel flag already set on it.
 */
#include "plateforme/sockets.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "plateforme/adresse_systeme.h"
#include "plateforme/interne.h"
#include "plateforme/systeme.h"

namespace {

// The descriptor of a socket.
int descr(const Socket& socket) { return static_cast<int>(socket.poignee()); }

// A wait cut by a cancel flag comes back as ECANCELED, of its own kind.
Erreur erreur_errno() {
  // errno is read once, so that the message and the kind come from the same code.
  const int code = errno;
  return Erreur{erreur_systeme(code), code == ECANCELED ? GenreErreur::Annulee : GenreErreur::Autre};
}

using Instant = std::chrono::steady_clock::time_point;

// Until the descriptor has one of the events (or an error), the limit has passed or the flag is up: 1,
// 0 when the limit passed (errno ETIMEDOUT), -1 when the flag went up (errno ECANCELED) or poll failed.
// Without a limit the wait has none; with a flag it looks at it every pas_annulation_ms. An interrupted
// poll goes on with what is left.
int attendre_pret(int descripteur, short evenements, std::optional<Instant> limite,
                  const std::atomic<bool>* annulation) {
  using namespace std::chrono;
  // Each turn checks the flag again and works out what is left of the limit, so a retry after
  // EINTR or after an empty cancel step waits only for the remainder.
  for (;;) {
    if (annulation && annulation->load()) {
      errno = ECANCELED;
      return -1;
    }
    int attente = -1;
    if (limite) {
      // Rounded up, so that 0.4 ms left gives a 1 ms poll rather than a 0 ms one that returns at
      // once and spins; the limit counts as passed only at 0 or below.
      const auto reste = ceil<milliseconds>(*limite - steady_clock::now()).count();
      if (reste <= 0) {
        errno = ETIMEDOUT;
        return 0;
      }
      // Capped at 2^30 ms so that the conversion to int cannot overflow; a longer wait just takes
      // more turns.
      attente = static_cast<int>(std::min<std::int64_t>(reste, 1 << 30));
    }
    // With a flag and no limit each poll lasts pas_annulation_ms; with both, the shorter of the
    // two, so a raised flag is seen within one step.
    if (annulation) attente = attente < 0 ? pas_annulation_ms : std::min(attente, pas_annulation_ms);
    pollfd p{descripteur, evenements, 0};
    const int n = ::poll(&p, 1, attente);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // n == 0 means this slice ran out with no event: the next turn checks the flag and the limit.
    if (n > 0) return 1;
  }
}

// The limit is counted from now, so a delai_ms of 0 or less returns 0 at once without polling.
int attendre_descripteur(int descripteur, short evenements, int delai_ms) {
  return attendre_pret(descripteur, evenements, std::chrono::steady_clock::now() + std::chrono::milliseconds(delai_ms),
                       nullptr);
}

// Waits the socket's own way before one receive or send: until it is ready, within its deadline and while
// its cancel flag is down. False, errno set (ETIMEDOUT, ECANCELED), when it is not ready. A socket with a
// flag alone is first tried without waiting (`deja_essaye` false), the wait coming only once a call found
// nothing to do: a stream the system keeps up with costs no extra call. A socket with neither waits in the
// call itself.
bool pret_avant_echeance(const Socket& socket, short evenement, bool deja_essaye) {
  // First attempt of a flag-only socket: its call uses MSG_DONTWAIT, so it returns at once with
  // data, space or EAGAIN.
  if (!socket.echeance() && socket.annulation() && !deja_essaye) {
    if (!socket.annulation()->load()) return true;
    errno = ECANCELED;
    return false;
  }
  // Neither deadline nor flag: the blocking call does the waiting.
  if (!socket.echeance() && !socket.annulation()) return true;
  // The deadline is an absolute instant, so every call of a loop shares it; a send in many rounds
  // does not get a fresh delay per round.
  return attendre_pret(descr(socket), evenement, socket.echeance(), socket.annulation()) > 0;
}

// A socket that waits in poll rather than in its calls (deadline or cancel flag).
bool attend_hors_appel(const Socket& socket) { return socket.echeance() || socket.annulation(); }

// Flags of one call: a socket that waits in poll must not wait in the call.
int drapeaux_appel(const Socket& socket, int sinon) { return attend_hors_appel(socket) ? MSG_DONTWAIT : sinon; }

// A call to retry: interrupted, or found nothing to do after all while waiting in poll.
bool a_refaire(const Socket& socket) {
  // On a socket with neither deadline nor flag, EAGAIN (a receive that ran past SO_RCVTIMEO) is
  // not retried and reaches the caller as the error.
  return errno == EINTR || (attend_hors_appel(socket) && (errno == EAGAIN || errno == EWOULDBLOCK));
}

Erreur adresse_invalide(const AdresseSocket& adresse) {
  // The EINVAL text followed by the rejected ip in brackets.
  return Erreur{erreur_systeme(EINVAL) + fmt::format(" [{}]", adresse.ip)};
}

Resultat<Socket> nouvelle_socket(int famille, int type) {
  // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
  int fd = ::socket(famille, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return erreur_errno();
  return Socket(fd);
}

}  // namespace

// Calling it again does nothing: the handle is already poignee_absente.
void Socket::fermer() {
  if (fd_ >= 0) ::close(static_cast<int>(fd_));
  fd_ = poignee_absente;
}

int famille_adresse_ip(const std::string& ip) {
  // Port 0 is only there to parse; returns 6 for an IPv6 address, 4 for any other parsed one, 0
  // when it does not parse.
  auto sys = vers_sys({ip, 0});
  if (!sys) return 0;
  return sys->stockage.ss_family == AF_INET6 ? 6 : 4;
}

Resultat<Socket> connecter_tcp(const AdresseSocket& adresse, int delai_ms, const std::atomic<bool>* annulation) {
  auto sys = vers_sys(adresse);
  if (!sys) return adresse_invalide(adresse);
  // Non-blocking so that connect returns EINPROGRESS and the wait can be bounded by delai_ms and
  // the flag.
  auto s = nouvelle_socket(sys->stockage.ss_family, SOCK_STREAM | SOCK_NONBLOCK);
  if (!s) return s.erreur();
  Socket socket = std::move(*s);
  // Set before the wait, so the later sends and receives on the returned socket watch the same
  // flag.
  socket.fixer_annulation(annulation);
  if (::connect(descr(socket), sys->sa(), sys->taille) != 0) {
    if (errno != EINPROGRESS) return erreur_errno();
    // 0 leaves errno ETIMEDOUT and -1 leaves ECANCELED or poll's own code; erreur_errno turns
    // either into the result.
    const int n = attendre_pret(descr(socket), POLLOUT,
                                std::chrono::steady_clock::now() + std::chrono::milliseconds(delai_ms), annulation);
    if (n <= 0) return erreur_errno();
    int erreur = 0;
    socklen_t taille = sizeof erreur;
    // POLLOUT only says the attempt ended; SO_ERROR tells success from, for example, ECONNREFUSED.
    if (::getsockopt(descr(socket), SOL_SOCKET, SO_ERROR, &erreur, &taille) != 0) return erreur_errno();
    if (erreur != 0) return Erreur{erreur_systeme(erreur)};
  }
  // Handed back blocking; sockets that wait in poll get MSG_DONTWAIT per call instead.
  if (auto r = mode_non_bloquant(socket, false); !r) return r.erreur();
  return socket;
}

Resultat<Socket> ecouter_tcp(const AdresseSocket& adresse, int file_attente) {
  auto sys = vers_sys(adresse);
  if (!sys) return adresse_invalide(adresse);
  auto s = nouvelle_socket(sys->stockage.ss_family, SOCK_STREAM);
  if (!s) return s.erreur();
  int oui = 1;
  ::setsockopt(descr(*s), SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
  if (::bind(descr(*s), sys->sa(), sys->taille) != 0) return erreur_errno();
  if (::listen(descr(*s), file_attente) != 0) return erreur_errno();
  return s;
}

Resultat<std::uint16_t> port_local(const Socket& socket) {
  sockaddr_storage s{};
  socklen_t taille = sizeof s;
  if (::getsockname(descr(socket), reinterpret_cast<sockaddr*>(&s), &taille) != 0) return erreur_errno();
  // A local pair from paire_sockets has no port and gets EAFNOSUPPORT here.
  if (s.ss_family != AF_INET && s.ss_family != AF_INET6) return Erreur{erreur_systeme(EAFNOSUPPORT)};
  return port_de(s);
}

Resultat<void> mode_non_bloquant(Socket& socket, bool non_bloquant) {
  int drapeaux = ::fcntl(descr(socket), F_GETFL);
  if (drapeaux < 0) return erreur_errno();
  // Only O_NONBLOCK changes; the other status flags are kept.
  drapeaux = non_bloquant ? (drapeaux | O_NONBLOCK) : (drapeaux & ~O_NONBLOCK);
  if (::fcntl(descr(socket), F_SETFL, drapeaux) != 0) return erreur_errno();
  return succes();
}

Resultat<std::optional<ConnexionAcceptee>> accepter_connexion(Socket& ecouteur) {
  sockaddr_storage s{};
  socklen_t taille = sizeof s;
  int fd = ::accept4(descr(ecouteur), reinterpret_cast<sockaddr*>(&s), &taille, SOCK_CLOEXEC);
  if (fd < 0) {
    // Only a non-blocking listener gets here: an empty optional means no connection is waiting
    // yet.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<ConnexionAcceptee>{};
    return erreur_errno();
  }
  ConnexionAcceptee connexion{Socket(fd), ip_de(s)};
  // accept4 without SOCK_NONBLOCK gives a blocking socket on Linux whatever the listener's mode.
  return std::optional<ConnexionAcceptee>(std::move(connexion));
}

bool ecoute_active(const Socket& ecouteur) {
  int ecoute = 0;
  socklen_t taille = sizeof ecoute;
  // A failed query, such as on a closed descriptor, reads as not listening.
  if (::getsockopt(descr(ecouteur), SOL_SOCKET, SO_ACCEPTCONN, &ecoute, &taille) != 0) return false;
  return ecoute != 0;
}

void attendre_connexion(Socket& ecouteur, int delai_ms) {
  // When poll itself fails, the whole delay is waited so that the caller does not spin.
  if (attendre_descripteur(descr(ecouteur), POLLIN, delai_ms) < 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(delai_ms));
}

Resultat<std::size_t> attendre_sockets(std::span<SocketSurveillee> sockets, int delai_ms) {
  std::vector<pollfd> p(sockets.size());
  // revents is also set for POLLERR, POLLHUP and POLLNVAL, so a broken socket is marked ready too.
  for (std::size_t i = 0; i < sockets.size(); ++i) p[i] = {descr(*sockets[i].socket), POLLIN, 0};
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(delai_ms);
  for (;;) {
    // Clamped at 0, so an expired or negative delay polls once without waiting; an EINTR retry
    // waits only for the rest.
    const auto reste =
        std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now()).count();
    const int n = ::poll(p.data(), p.size(), static_cast<int>(std::max<std::int64_t>(reste, 0)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return erreur_errno();
    // Every entry is written, false for the ones with no event.
    for (std::size_t i = 0; i < sockets.size(); ++i) sockets[i].prete = p[i].revents != 0;
    return static_cast<std::size_t>(n);
  }
}

Resultat<void> fixer_delai_reception(Socket& socket, int delai_ms) {
  timeval t{};
  // 2500 ms gives 2 s and 500000 µs; a blocking receive then fails with EAGAIN after that time.
  t.tv_sec = delai_ms / 1000;
  t.tv_usec = (delai_ms % 1000) * 1000;
  if (::setsockopt(descr(socket), SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) != 0) return erreur_errno();
  return succes();
}

Resultat<void> sans_delai_envoi(Socket& socket) {
  int oui = 1;
  // Nagle off: small writes leave at once instead of waiting to be merged.
  if (::setsockopt(descr(socket), IPPROTO_TCP, TCP_NODELAY, &oui, sizeof oui) != 0) return erreur_errno();
  return succes();
}

Resultat<void> envoyer_tout(Socket& socket, std::span<const unsigned char> octets) {
  std::size_t fait = 0;
  bool essaye = false;
  // An empty span sends nothing and succeeds without any wait.
  while (fait < octets.size()) {
    if (!pret_avant_echeance(socket, POLLOUT, essaye)) return erreur_errno();
    ssize_t n = ::send(descr(socket), octets.data() + fait, octets.size() - fait,
                       MSG_NOSIGNAL | drapeaux_appel(socket, 0));
    essaye = true;
    if (n < 0) {
      if (a_refaire(socket)) continue;
      return erreur_errno();
    }
    // A partial send moves fait on; the next round sends only the rest.
    fait += static_cast<std::size_t>(n);
  }
  return succes();
}

Resultat<void> envoyer_tout_plusieurs(Socket& socket, std::span<const std::span<const unsigned char>> morceaux) {
  // At most this many buffers per sendmsg; later pieces go in later rounds.
  constexpr std::size_t max_iov = 64;
  std::size_t premier = 0;  // first piece not wholly sent
  std::size_t deja = 0;     // bytes of it already sent
  bool essaye = false;
  while (premier < morceaux.size()) {
    iovec iov[max_iov];
    std::size_t n = 0;
    for (std::size_t i = premier; i < morceaux.size() && n < max_iov; ++i) {
      // With pieces of 10 and 20 bytes and 15 sent, premier is 1 and deja 5, so the round starts 5
      // bytes into the second piece.
      const std::size_t saut = i == premier ? deja : 0;
      // Empty pieces are skipped so that no zero-length buffer is handed to sendmsg.
      if (morceaux[i].size() == saut) continue;
      iov[n].iov_base = const_cast<unsigned char*>(morceaux[i].data() + saut);
      iov[n].iov_len = morceaux[i].size() - saut;
      ++n;
    }
    // Only empty pieces were left: there is nothing more to send.
    if (n == 0) break;
    msghdr m{};
    m.msg_iov = iov;
    m.msg_iovlen = n;
    if (!pret_avant_echeance(socket, POLLOUT, essaye)) return erreur_errno();
    ssize_t envoyes = ::sendmsg(descr(socket), &m, MSG_NOSIGNAL | drapeaux_appel(socket, 0));
    essaye = true;
    if (envoyes < 0) {
      if (a_refaire(socket)) continue;
      return erreur_errno();
    }
    avancer_morceaux(morceaux, premier, deja, static_cast<std::size_t>(envoyes));
  }
  return succes();
}

Resultat<std::size_t> recevoir_disponible(Socket& socket, std::span<unsigned char> tampon) {
  // essaye is false on the first turn and true after each retry, so a flag-only socket polls only
  // once a call found nothing.
  for (bool essaye = false;; essaye = true) {
    if (!pret_avant_echeance(socket, POLLIN, essaye)) return erreur_errno();
    // Without MSG_WAITALL the call returns whatever is there, up to the buffer's size.
    ssize_t n = ::recv(descr(socket), tampon.data(), tampon.size(), drapeaux_appel(socket, 0));
    if (n < 0) {
      if (a_refaire(socket)) continue;
      return erreur_errno();
    }
    // Zero bytes into a non-empty buffer means the peer closed; into an empty buffer zero is
    // simply the size asked for.
    if (n == 0 && !tampon.empty()) return Erreur{texte_connexion_fermee};
    return static_cast<std::size_t>(n);
  }
}

Resultat<void> recevoir_exact(Socket& socket, std::span<unsigned char> tampon) {
  std::size_t fait = 0;
  bool essaye = false;
  while (fait < tampon.size()) {
    if (!pret_avant_echeance(socket, POLLIN, essaye)) return erreur_errno();
    // One wake-up for the whole buffer rather than one per arrival.
    ssize_t n = ::recv(descr(socket), tampon.data() + fait, tampon.size() - fait,
                       drapeaux_appel(socket, MSG_WAITALL));
    essaye = true;
    if (n < 0) {
      if (a_refaire(socket)) continue;
      return erreur_errno();
    }
    // The peer closed before the buffer was full; the bytes already in it are not counted in the
    // result.
    if (n == 0) return Erreur{texte_connexion_fermee};
    fait += static_cast<std::size_t>(n);
  }
  return succes();
}

Resultat<std::size_t> recevoir_sans_attendre(Socket& socket, std::span<unsigned char> tampon) {
  for (;;) {
    // Does not wait, whatever the socket's deadline or flag.
    const ssize_t n = ::recv(descr(socket), tampon.data(), tampon.size(), MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Nothing there yet gives 0; a closed peer gives an error instead, so the two stay apart.
      if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
      return erreur_errno();
    }
    if (n == 0 && !tampon.empty()) return Erreur{texte_connexion_fermee};
    return static_cast<std::size_t>(n);
  }
}

Resultat<Socket> dupliquer_socket(Socket& socket) {
  // The copy is a new descriptor on the same open socket, sharing its O_NONBLOCK state and its
  // options, but a bare Socket with no deadline or flag.
  const int fd = ::fcntl(descr(socket), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return erreur_errno();
  return Socket(fd);
}

// SHUT_RD acts on the connection, so a receive waiting on another descriptor of it returns 0; the
// result is ignored.
void couper_reception(Socket& socket) { (void)::shutdown(descr(socket), SHUT_RD); }

Resultat<std::pair<Socket, Socket>> paire_sockets() {
  int fds[2];
  // An AF_UNIX pair: port_local on either end fails with EAFNOSUPPORT.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return erreur_errno();
  return std::pair<Socket, Socket>(Socket(fds[0]), Socket(fds[1]));
}

Resultat<Socket> ouvrir_udp(const AdresseSocket& adresse) {
  auto sys = vers_sys(adresse);
  if (!sys) return adresse_invalide(adresse);
  auto s = nouvelle_socket(sys->stockage.ss_family, SOCK_DGRAM);
  if (!s) return s.erreur();
  // Port 0 lets the system choose one.
  if (::bind(descr(*s), sys->sa(), sys->taille) != 0) return erreur_errno();
  return s;
}

std::optional<std::string> adresse_ipv4_sortante() {
  // Connecting a UDP socket sends nothing; it only picks a route and with it a source address.
  auto s = ouvrir_udp({"0.0.0.0", 0});
  if (!s) return std::nullopt;
  auto cible = vers_sys({"10.255.255.255", 1});
  if (!cible || ::connect(descr(*s), cible->sa(), cible->taille) != 0) return std::nullopt;
  sockaddr_storage local{};
  socklen_t taille = sizeof local;
  if (::getsockname(descr(*s), reinterpret_cast<sockaddr*>(&local), &taille) != 0) return std::nullopt;
  if (local.ss_family != AF_INET) return std::nullopt;
  const in_addr a = reinterpret_cast<const sockaddr_in*>(&local)->sin_addr;
  const std::uint32_t hote = ntohl(a.s_addr);
  // Top byte 127 is loopback and 0 is no address: neither says which interface reaches outside.
  if (hote == 0 || (hote >> 24) == 127) return std::nullopt;
  char texte[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &a, texte, sizeof texte)) return std::nullopt;
  return std::string(texte);
}

Resultat<void> autoriser_diffusion(Socket& socket) {
  int oui = 1;
  // Needed before sendto may target a broadcast address.
  if (::setsockopt(descr(socket), SOL_SOCKET, SO_BROADCAST, &oui, sizeof oui) != 0) return erreur_errno();
  return succes();
}

Resultat<void> envoyer_datagramme(Socket& socket, const AdresseSocket& destination,
                                  std::span<const unsigned char> octets) {
  auto sys = vers_sys(destination);
  if (!sys) return adresse_invalide(destination);
  // No wait and no retry: an interruption or a full buffer fails the send.
  if (::sendto(descr(socket), octets.data(), octets.size(), MSG_NOSIGNAL, sys->sa(), sys->taille) < 0)
    return erreur_errno();
  return succes();
}

Resultat<Datagramme> recevoir_datagramme(Socket& socket, std::size_t taille_max) {
  Datagramme d;
  d.octets.resize(taille_max);
  sockaddr_storage s{};
  for (;;) {
    // Reset each turn, as recvfrom overwrites it.
    socklen_t taille = sizeof s;
    // MSG_TRUNC makes recvfrom return the datagram's real length: with taille_max 512 a 600-byte
    // datagram gives n 600, hence EMSGSIZE, the datagram being consumed.
    ssize_t n = ::recvfrom(descr(socket), d.octets.data(), d.octets.size(), MSG_TRUNC,
                           reinterpret_cast<sockaddr*>(&s), &taille);
    if (n < 0) {
      if (errno == EINTR) continue;
      return erreur_errno();
    }
    if (static_cast<std::size_t>(n) > taille_max) return Erreur{erreur_systeme(EMSGSIZE)};
    d.octets.resize(static_cast<std::size_t>(n));
    break;
  }
  d.ip = ip_de(s);
  return d;
}

std::size_t octets_en_attente(Socket& socket) {
  int n = 0;
  // FIONREAD gives the bytes readable now; a failed query or a negative count reads as 0.
  if (::ioctl(descr(socket), FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<std::size_t>(n);
}
