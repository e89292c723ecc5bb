#ifdef _WIN32

#include "plateforme/sockets.h"

// winsock2.h before windows.h (through win32.h).
#include "plateforme/win32.h"

#include <mswsock.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plateforme/adresse_systeme.h"
#include "plateforme/interne.h"
#include "plateforme/systeme.h"

namespace {

using Instant = std::chrono::steady_clock::time_point;

// Winsock started once for the process, on first use, by whichever thread comes first; never stopped
// (the process's end releases it). 0, or the error WSAStartup gave.
int winsock() {
  static const int etat = [] {
    WSADATA donnees{};
    return ::WSAStartup(MAKEWORD(2, 2), &donnees);
  }();
  return etat;
}

SOCKET socket_de(const Socket& socket) { return static_cast<SOCKET>(socket.poignee()); }

// A wait cut by a cancel flag fails with ERROR_CANCELLED, of its own kind.
Erreur erreur_wsa(int code) {
  return Erreur{erreur_systeme(code), code == ERROR_CANCELLED ? GenreErreur::Annulee : GenreErreur::Autre};
}
Erreur erreur_wsa() { return erreur_wsa(::WSAGetLastError()); }

// Winsock cannot say whether a socket is in non-blocking mode: the program keeps the ones it set so.
std::mutex verrou_non_bloquants;
std::unordered_set<SOCKET>& non_bloquants() {
  static std::unordered_set<SOCKET> ensemble;
  return ensemble;
}
bool est_non_bloquant(SOCKET s) {
  std::lock_guard<std::mutex> g(verrou_non_bloquants);
  return non_bloquants().count(s) != 0;
}
bool fixer_non_bloquant(SOCKET s, bool non_bloquant) {
  u_long valeur = non_bloquant ? 1 : 0;
  if (::ioctlsocket(s, FIONBIO, &valeur) != 0) return false;
  std::lock_guard<std::mutex> g(verrou_non_bloquants);
  if (non_bloquant)
    non_bloquants().insert(s);
  else
    non_bloquants().erase(s);
  return true;
}

// Until the socket has one of the events (or an error), the limit has passed or the flag is up: 1, 0 when
// the limit passed (last error WSAETIMEDOUT), -1 when the flag went up (ERROR_CANCELLED) or the wait
// failed. Without a limit the wait has none; with a flag it looks at it every pas_annulation_ms.
int attendre_pret(SOCKET s, short evenements, std::optional<Instant> limite, const std::atomic<bool>* annulation) {
  using namespace std::chrono;
  for (;;) {
    if (annulation && annulation->load()) {
      ::WSASetLastError(ERROR_CANCELLED);
      return -1;
    }
    int attente = -1;
    if (limite) {
      const auto reste = ceil<milliseconds>(*limite - steady_clock::now()).count();
      if (reste <= 0) {
        ::WSASetLastError(WSAETIMEDOUT);
        return 0;
      }
      attente = static_cast<int>(std::min<std::int64_t>(reste, 1 << 30));
    }
    if (annulation) attente = attente < 0 ? pas_annulation_ms : std::min(attente, pas_annulation_ms);
    WSAPOLLFD p{s, evenements, 0};
    const int n = ::WSAPoll(&p, 1, attente);
    if (n == SOCKET_ERROR) return -1;
    if (n > 0) return 1;
  }
}

// A socket that waits in the poll rather than in its calls (deadline or cancel flag).
bool attend_hors_appel(const Socket& socket) { return socket.echeance() || socket.annulation(); }

// Waits the socket's own way before one receive or send, as the Linux side does: false, last error set
// (WSAETIMEDOUT, ERROR_CANCELLED), when it is not ready. A socket with a flag alone is first tried without
// waiting; a socket with neither waits in the call itself.
bool pret_avant_echeance(const Socket& socket, short evenement, bool deja_essaye) {
  if (!socket.echeance() && socket.annulation() && !deja_essaye) {
    if (socket.annulation()->load()) {
      ::WSASetLastError(ERROR_CANCELLED);
      return false;
    }
    // Winsock has no per-call "do not wait": the call is tried at once only when something is there.
    WSAPOLLFD p{socket_de(socket), evenement, 0};
    if (::WSAPoll(&p, 1, 0) == 1) return true;
  }
  if (!attend_hors_appel(socket)) return true;
  return attendre_pret(socket_de(socket), evenement, socket.echeance(), socket.annulation()) > 0;
}

// A call to retry: found nothing to do after all while waiting in the poll.
bool a_refaire(const Socket& socket, int code) { return attend_hors_appel(socket) && code == WSAEWOULDBLOCK; }

// The event of this thread's overlapped sends and receives (one at a time), made on its first use.
class EvenementFil {
 public:
  EvenementFil() : h_(::WSACreateEvent()) {}
  EvenementFil(const EvenementFil&) = delete;
  EvenementFil& operator=(const EvenementFil&) = delete;
  ~EvenementFil() {
    if (h_ != WSA_INVALID_EVENT) ::WSACloseEvent(h_);
  }
  WSAEVENT get() const { return h_; }

 private:
  WSAEVENT h_;
};

WSAEVENT evenement_du_fil() {
  static thread_local EvenementFil evenement;
  return evenement.get();
}

// A connection as "local address|peer address", the same on every handle of it; empty when it has no peer.
std::string cle_connexion(SOCKET s) {
  sockaddr_storage locale{};
  sockaddr_storage pair{};
  int tl = sizeof locale;
  int tp = sizeof pair;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&locale), &tl) != 0 ||
      ::getpeername(s, reinterpret_cast<sockaddr*>(&pair), &tp) != 0)
    return {};
  std::string cle(reinterpret_cast<const char*>(&locale), static_cast<std::size_t>(tl));
  cle += '|';
  cle.append(reinterpret_cast<const char*>(&pair), static_cast<std::size_t>(tp));
  return cle;
}

// Winsock's shutdown of the receiving side leaves a receive already waiting on another handle waiting: the
// connections whose reception was ended are kept here, and a waiting receive looks every pas_annulation_ms.
// A mark goes with the first handle closed once no receive waits on the connection.
std::mutex verrou_coupes;
std::unordered_set<std::string> coupees;
std::unordered_map<std::string, int> attentes;

bool reception_coupee(const std::string& cle) {
  std::lock_guard<std::mutex> g(verrou_coupes);
  return !cle.empty() && coupees.count(cle) != 0;
}

// One receive on a socket that waits in the system: overlapped, so that it can end when the reception is
// ended on any handle, and bounded by the socket's receive time-out. The count (0 when the stream ended or
// the reception was ended), or -1 with the last error set.
long long recevoir_attendu(SOCKET s, char* donnees, int taille, bool tout) {
  const WSAEVENT evenement = evenement_du_fil();
  if (evenement == WSA_INVALID_EVENT) return -1;
  WSABUF tampon{static_cast<ULONG>(taille), donnees};
  WSAOVERLAPPED ov{};
  ov.hEvent = evenement;
  ::WSAResetEvent(evenement);
  DWORD recus = 0;
  DWORD drapeaux = tout ? MSG_WAITALL : 0;
  if (::WSARecv(s, &tampon, 1, &recus, &drapeaux, &ov, nullptr) == 0) return recus;
  if (::WSAGetLastError() != WSA_IO_PENDING) return -1;
  const std::string cle = cle_connexion(s);
  DWORD delai = 0;
  int t = sizeof delai;
  if (::getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&delai), &t) != 0) delai = 0;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(delai);
  {
    std::lock_guard<std::mutex> g(verrou_coupes);
    ++attentes[cle];
  }
  int arret = 0;  // why the wait stops before the receive ends; -1: the reception was ended
  for (;;) {
    const DWORD r = ::WSAWaitForMultipleEvents(1, &evenement, FALSE, pas_annulation_ms, FALSE);
    if (r == WSA_WAIT_EVENT_0) break;
    if (r == WSA_WAIT_FAILED) {
      arret = ::WSAGetLastError();
      break;
    }
    if (reception_coupee(cle)) {
      arret = -1;
      break;
    }
    if (delai != 0 && std::chrono::steady_clock::now() >= limite) {
      arret = WSAETIMEDOUT;
      break;
    }
  }
  {
    std::lock_guard<std::mutex> g(verrou_coupes);
    if (--attentes[cle] == 0) attentes.erase(cle);
  }
  if (arret != 0) (void)::CancelIoEx(reinterpret_cast<HANDLE>(s), &ov);
  // The system lets go of the buffer and of the record only once the receive has ended.
  const BOOL fini = ::WSAGetOverlappedResult(s, &ov, &recus, TRUE, &drapeaux);
  if (fini && recus > 0) return recus;  // bytes that came before the end are the caller's
  if (arret == -1) return 0;
  if (arret != 0) {
    ::WSASetLastError(arret);
    return -1;
  }
  if (!fini) return -1;
  return recus;
}

// One send of the buffers, waited for the socket's own way: the count sent, or -1 with the last error set.
// The send is overlapped, so that the socket's mode is never changed under another thread's receive, and
// its wait looks every pas_annulation_ms at the cancel flag, at the deadline and at the connection: a
// connection reset by the peer ends it even where the system would leave it waiting.
long long envoyer_une_fois(const Socket& socket, WSABUF* tampons, DWORD n) {
  const SOCKET s = socket_de(socket);
  const WSAEVENT evenement = evenement_du_fil();
  if (evenement == WSA_INVALID_EVENT) return -1;
  for (;;) {
    if (socket.annulation() && socket.annulation()->load()) {
      ::WSASetLastError(ERROR_CANCELLED);
      return -1;
    }
    if (socket.echeance() && std::chrono::steady_clock::now() >= *socket.echeance()) {
      ::WSASetLastError(WSAETIMEDOUT);
      return -1;
    }
    WSAOVERLAPPED ov{};
    ov.hEvent = evenement;
    ::WSAResetEvent(ov.hEvent);
    DWORD envoyes = 0;
    if (::WSASend(s, tampons, n, &envoyes, 0, &ov, nullptr) == 0) {
      DWORD drapeaux = 0;
      if (!::WSAGetOverlappedResult(s, &ov, &envoyes, TRUE, &drapeaux)) return -1;
      return envoyes;
    }
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK) {
      // A socket the program made non-blocking: its wait is the poll's.
      if (!socket.echeance() && !socket.annulation()) return -1;
      if (attendre_pret(s, POLLWRNORM, socket.echeance(), socket.annulation()) <= 0) return -1;
      continue;
    }
    if (code != WSA_IO_PENDING) return -1;
    int arret = 0;  // why the wait stops before the send ends
    for (;;) {
      const DWORD r = ::WSAWaitForMultipleEvents(1, &ov.hEvent, FALSE, pas_annulation_ms, FALSE);
      if (r == WSA_WAIT_EVENT_0) break;
      if (r == WSA_WAIT_FAILED) {
        arret = ::WSAGetLastError();
        break;
      }
      if (socket.annulation() && socket.annulation()->load()) {
        arret = ERROR_CANCELLED;
        break;
      }
      if (socket.echeance() && std::chrono::steady_clock::now() >= *socket.echeance()) {
        arret = WSAETIMEDOUT;
        break;
      }
      WSAPOLLFD p{s, POLLWRNORM, 0};
      if (::WSAPoll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0) {
        int erreur = 0;
        int taille = sizeof erreur;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&erreur), &taille) != 0 || erreur == 0)
          erreur = WSAECONNRESET;
        arret = erreur;
        break;
      }
    }
    if (arret != 0) (void)::CancelIoEx(reinterpret_cast<HANDLE>(s), &ov);
    // The system lets go of the buffers and of the record only once the send has ended.
    DWORD drapeaux = 0;
    const BOOL fini = ::WSAGetOverlappedResult(s, &ov, &envoyes, TRUE, &drapeaux);
    if (arret != 0) {
      ::WSASetLastError(arret);
      return -1;
    }
    if (!fini) return -1;
    return envoyes;
  }
}

Erreur adresse_invalide(const AdresseSocket& adresse) {
  return Erreur{erreur_systeme(WSAEINVAL) + " [" + adresse.ip + "]"};
}

// Child processes never inherit the program's sockets.
void sans_heritage(SOCKET s) {
  (void)::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
}

Resultat<Socket> nouvelle_socket(int famille, int type, int protocole) {
  if (const int e = winsock(); e != 0) return erreur_wsa(e);
  SOCKET s = ::WSASocketW(famille, type, protocole, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return erreur_wsa();
  sans_heritage(s);
  return Socket(static_cast<PoigneeSysteme>(s));
}

std::optional<sockaddr_storage> adresse_locale(SOCKET s) {
  sockaddr_storage a{};
  int taille = sizeof a;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &taille) != 0) return std::nullopt;
  return a;
}

}  // namespace

int famille_adresse_ip(const std::string& ip) {
  (void)winsock();
  auto sys = vers_sys({ip, 0});
  if (!sys) return 0;
  return sys->stockage.ss_family == AF_INET6 ? 6 : 4;
}

void Socket::fermer() {
  if (fd_ != poignee_absente) {
    const auto s = static_cast<SOCKET>(fd_);
    {
      std::lock_guard<std::mutex> g(verrou_non_bloquants);
      non_bloquants().erase(s);
    }
    bool marques = false;
    {
      std::lock_guard<std::mutex> g(verrou_coupes);
      marques = !coupees.empty();
    }
    if (marques) {
      const std::string cle = cle_connexion(s);
      std::lock_guard<std::mutex> g(verrou_coupes);
      if (attentes.count(cle) == 0) coupees.erase(cle);
    }
    ::closesocket(s);
  }
  fd_ = poignee_absente;
}

Resultat<Socket> connecter_tcp(const AdresseSocket& adresse, int delai_ms, const std::atomic<bool>* annulation) {
  auto sys = vers_sys(adresse);
  if (!sys) return adresse_invalide(adresse);
  auto s = nouvelle_socket(sys->stockage.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (!s) return s.erreur();
  Socket socket = std::move(*s);
  socket.fixer_annulation(annulation);
  const SOCKET sk = socket_de(socket);
  if (!fixer_non_bloquant(sk, true)) return erreur_wsa();
  if (::connect(sk, sys->sa(), sys->taille) != 0) {
    if (::WSAGetLastError() != WSAEWOULDBLOCK) return erreur_wsa();
    // select rather than WSAPoll: older Windows 10 never reports a refused connection to WSAPoll.
    using namespace std::chrono;
    const auto limite = steady_clock::now() + milliseconds(delai_ms);
    for (;;) {
      if (annulation && annulation->load()) return erreur_wsa(ERROR_CANCELLED);
      const auto reste = ceil<milliseconds>(limite - steady_clock::now()).count();
      if (reste <= 0) return erreur_wsa(WSAETIMEDOUT);
      const auto tranche = annulation ? std::min<std::int64_t>(reste, pas_annulation_ms) : reste;
      fd_set ecriture;
      fd_set erreur;
      FD_ZERO(&ecriture);
      FD_ZERO(&erreur);
      FD_SET(sk, &ecriture);
      FD_SET(sk, &erreur);
      timeval t{};
      t.tv_sec = static_cast<long>(tranche / 1000);
      t.tv_usec = static_cast<long>((tranche % 1000) * 1000);
      const int n = ::select(0, nullptr, &ecriture, &erreur, &t);
      if (n == SOCKET_ERROR) return erreur_wsa();
      if (n > 0) break;
    }
    int code = 0;
    int taille = sizeof code;
    if (::getsockopt(sk, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &taille) != 0) return erreur_wsa();
    if (code != 0) return erreur_wsa(code);
  }
  if (!fixer_non_bloquant(sk, false)) return erreur_wsa();
  return socket;
}

Resultat<Socket> ecouter_tcp(const AdresseSocket& adresse, int file_attente) {
  auto sys = vers_sys(adresse);
  if (!sys) return adresse_invalide(adresse);
  auto s = nouvelle_socket(sys->stockage.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (!s) return s.erreur();
  // Windows' SO_REUSEADDR would let another program take the port over: the port is held alone instead.
  BOOL oui = TRUE;
  (void)::setsockopt(socket_de(*s), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&oui), sizeof oui);
  if (::bind(socket_de(*s), sys->sa(), sys->taille) != 0) return erreur_wsa();
  if (::listen(socket_de(*s), file_attente) != 0) return erreur_wsa();
  return s;
}

Resultat<std::uint16_t> port_local(const Socket& socket) {
  auto a = adresse_locale(socket_de(socket));
  if (!a) return erreur_wsa();
  if (a->ss_family != AF_INET && a->ss_family != AF_INET6) return erreur_wsa(WSAEAFNOSUPPORT);
  return port_de(*a);
}

Resultat<void> mode_non_bloquant(Socket& socket, bool non_bloquant) {
  if (!fixer_non_bloquant(socket_de(socket), non_bloquant)) return erreur_wsa();
  return succes();
}

Resultat<std::optional<ConnexionAcceptee>> accepter_connexion(Socket& ecouteur) {
  sockaddr_storage a{};
  int taille = sizeof a;
  SOCKET s = ::accept(socket_de(ecouteur), reinterpret_cast<sockaddr*>(&a), &taille);
  if (s == INVALID_SOCKET) {
    const int code = ::WSAGetLastError();
    if (code == WSAEWOULDBLOCK) return std::optional<ConnexionAcceptee>{};
    return erreur_wsa(code);
  }
  ConnexionAcceptee connexion{Socket(static_cast<PoigneeSysteme>(s)), ip_de(a)};
  sans_heritage(s);
  // The accepted socket takes the listener's mode on Windows: it comes back blocking, as on Linux.
  if (!fixer_non_bloquant(s, false)) return erreur_wsa();
  return std::optional<ConnexionAcceptee>(std::move(connexion));
}

bool ecoute_active(const Socket& ecouteur) {
  BOOL ecoute = FALSE;
  int taille = sizeof ecoute;
  if (::getsockopt(socket_de(ecouteur), SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&ecoute), &taille) != 0)
    return false;
  return ecoute != FALSE;
}

void attendre_connexion(Socket& ecouteur, int delai_ms) {
  // When the wait itself fails, the whole delay is waited so that the caller does not spin.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(delai_ms);
  if (attendre_pret(socket_de(ecouteur), POLLRDNORM, limite, nullptr) < 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(delai_ms));
}

Resultat<std::size_t> attendre_sockets(std::span<SocketSurveillee> sockets, int delai_ms) {
  std::vector<WSAPOLLFD> p(sockets.size());
  for (std::size_t i = 0; i < sockets.size(); ++i) p[i] = {socket_de(*sockets[i].socket), POLLRDNORM, 0};
  int n = 0;
  if (p.empty()) {
    // WSAPoll refuses an empty set.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(delai_ms, 0)));
  } else {
    n = ::WSAPoll(p.data(), static_cast<ULONG>(p.size()), std::max(delai_ms, 0));
    if (n == SOCKET_ERROR) return erreur_wsa();
  }
  for (std::size_t i = 0; i < sockets.size(); ++i) sockets[i].prete = p[i].revents != 0;
  return static_cast<std::size_t>(n);
}

Resultat<void> fixer_delai_reception(Socket& socket, int delai_ms) {
  const DWORD t = static_cast<DWORD>(std::max(delai_ms, 0));
  if (::setsockopt(socket_de(socket), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&t), sizeof t) != 0)
    return erreur_wsa();
  return succes();
}

Resultat<void> sans_delai_envoi(Socket& socket) {
  BOOL oui = TRUE;
  if (::setsockopt(socket_de(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&oui), sizeof oui) != 0)
    return erreur_wsa();
  return succes();
}

Resultat<void> envoyer_tout(Socket& socket, std::span<const unsigned char> octets) {
  const std::span<const unsigned char> morceau[] = {octets};
  return envoyer_tout_plusieurs(socket, morceau);
}

Resultat<void> envoyer_tout_plusieurs(Socket& socket, std::span<const std::span<const unsigned char>> morceaux) {
  constexpr std::size_t max_tampons = 64;
  std::size_t premier = 0;  // first piece not wholly sent
  std::size_t deja = 0;     // bytes of it already sent
  while (premier < morceaux.size()) {
    WSABUF tampons[max_tampons];
    DWORD n = 0;
    for (std::size_t i = premier; i < morceaux.size() && n < max_tampons; ++i) {
      const std::size_t saut = i == premier ? deja : 0;
      if (morceaux[i].size() == saut) continue;
      tampons[n].buf = reinterpret_cast<char*>(const_cast<unsigned char*>(morceaux[i].data() + saut));
      tampons[n].len = static_cast<ULONG>(std::min<std::size_t>(morceaux[i].size() - saut, 1 << 30));
      ++n;
      if (tampons[n - 1].len != morceaux[i].size() - saut) break;  // the rest of a huge piece goes next time
    }
    if (n == 0) break;
    const long long envoyes = envoyer_une_fois(socket, tampons, n);
    if (envoyes < 0) return erreur_wsa();
    avancer_morceaux(morceaux, premier, deja, static_cast<std::size_t>(envoyes));
  }
  return succes();
}

Resultat<std::size_t> recevoir_disponible(Socket& socket, std::span<unsigned char> tampon) {
  const int taille = static_cast<int>(std::min<std::size_t>(tampon.size(), 1 << 30));
  for (bool essaye = false;; essaye = true) {
    if (!pret_avant_echeance(socket, POLLRDNORM, essaye)) return erreur_wsa();
    const long long n = attend_hors_appel(socket)
                            ? ::recv(socket_de(socket), reinterpret_cast<char*>(tampon.data()), taille, 0)
                            : recevoir_attendu(socket_de(socket), reinterpret_cast<char*>(tampon.data()), taille, false);
    if (n < 0) {
      const int code = ::WSAGetLastError();
      if (a_refaire(socket, code)) continue;
      return erreur_wsa(code);
    }
    if (n == 0 && !tampon.empty()) return Erreur{texte_connexion_fermee};
    return static_cast<std::size_t>(n);
  }
}

Resultat<void> recevoir_exact(Socket& socket, std::span<unsigned char> tampon) {
  std::size_t fait = 0;
  bool essaye = false;
  while (fait < tampon.size()) {
    if (!pret_avant_echeance(socket, POLLRDNORM, essaye)) return erreur_wsa();
    const int taille = static_cast<int>(std::min<std::size_t>(tampon.size() - fait, 1 << 30));
    // A socket that waits in the system takes the whole buffer in one wake-up; one that waits in the poll
    // takes what came.
    char* debut = reinterpret_cast<char*>(tampon.data() + fait);
    const long long n = attend_hors_appel(socket) ? ::recv(socket_de(socket), debut, taille, 0)
                                                  : recevoir_attendu(socket_de(socket), debut, taille, true);
    essaye = true;
    if (n < 0) {
      const int code = ::WSAGetLastError();
      if (a_refaire(socket, code)) continue;
      return erreur_wsa(code);
    }
    if (n == 0) return Erreur{texte_connexion_fermee};
    fait += static_cast<std::size_t>(n);
  }
  return succes();
}

Resultat<std::size_t> recevoir_sans_attendre(Socket& socket, std::span<unsigned char> tampon) {
  // Winsock has no per-call "do not wait": a receive is made only once the socket has something.
  WSAPOLLFD p{socket_de(socket), POLLRDNORM, 0};
  const int pret = ::WSAPoll(&p, 1, 0);
  if (pret == SOCKET_ERROR) return erreur_wsa();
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

Resultat<Socket> dupliquer_socket(Socket& socket) {
  const SOCKET s = socket_de(socket);
  WSAPROTOCOL_INFOW infos{};
  if (::WSADuplicateSocketW(s, ::GetCurrentProcessId(), &infos) != 0) return erreur_wsa();
  SOCKET copie = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &infos, 0,
                              WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (copie == INVALID_SOCKET) return erreur_wsa();
  Socket resultat(static_cast<PoigneeSysteme>(copie));
  sans_heritage(copie);
  // What the program set on the socket holds on the copy too: its mode and its time-outs.
  if (est_non_bloquant(s) && !fixer_non_bloquant(copie, true)) return erreur_wsa();
  for (int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
    DWORD valeur = 0;
    int taille = sizeof valeur;
    if (::getsockopt(s, SOL_SOCKET, option, reinterpret_cast<char*>(&valeur), &taille) == 0 && valeur != 0)
      (void)::setsockopt(copie, SOL_SOCKET, option, reinterpret_cast<const char*>(&valeur), sizeof valeur);
  }
  return resultat;
}

void couper_reception(Socket& socket) {
  const std::string cle = cle_connexion(socket_de(socket));
  (void)::shutdown(socket_de(socket), SD_RECEIVE);
  if (cle.empty()) return;
  std::lock_guard<std::mutex> g(verrou_coupes);
  coupees.insert(cle);
}

Resultat<std::pair<Socket, Socket>> paire_sockets() {
  // Winsock has no socketpair: a connection over the loopback, checked to come from this side's own socket.
  auto ecouteur = ecouter_tcp({"127.0.0.1", 0}, 1);
  if (!ecouteur) return ecouteur.erreur();
  auto port = port_local(*ecouteur);
  if (!port) return port.erreur();
  auto client = connecter_tcp({"127.0.0.1", *port}, 10'000);
  if (!client) return client.erreur();
  auto local = adresse_locale(socket_de(*client));
  if (!local) return erreur_wsa();
  if (!fixer_non_bloquant(socket_de(*ecouteur), true)) return erreur_wsa();
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    if (attendre_pret(socket_de(*ecouteur), POLLRDNORM, limite, nullptr) <= 0) return erreur_wsa();
    sockaddr_storage pair{};
    int taille = sizeof pair;
    SOCKET s = ::accept(socket_de(*ecouteur), reinterpret_cast<sockaddr*>(&pair), &taille);
    if (s == INVALID_SOCKET) {
      if (::WSAGetLastError() == WSAEWOULDBLOCK) continue;
      return erreur_wsa();
    }
    Socket serveur(static_cast<PoigneeSysteme>(s));
    sans_heritage(s);
    // Another program may have reached the port first: only this side's own connection is kept.
    if (ip_de(pair) != ip_de(*local) || port_de(pair) != port_de(*local)) continue;
    if (!fixer_non_bloquant(s, false)) return erreur_wsa();
    // A local pipe: small writes go at once.
    (void)sans_delai_envoi(serveur);
    (void)sans_delai_envoi(*client);
    return std::pair<Socket, Socket>(std::move(*client), std::move(serveur));
  }
}

Resultat<Socket> ouvrir_udp(const AdresseSocket& adresse) {
  auto sys = vers_sys(adresse);
  if (!sys) return adresse_invalide(adresse);
  auto s = nouvelle_socket(sys->stockage.ss_family, SOCK_DGRAM, IPPROTO_UDP);
  if (!s) return s.erreur();
  // A datagram refused by an unreachable port would otherwise fail this socket's next receive.
  BOOL non = FALSE;
  DWORD rendus = 0;
  (void)::WSAIoctl(socket_de(*s), SIO_UDP_CONNRESET, &non, sizeof non, nullptr, 0, &rendus, nullptr, nullptr);
  if (::bind(socket_de(*s), sys->sa(), sys->taille) != 0) return erreur_wsa();
  return s;
}

std::optional<std::string> adresse_ipv4_sortante() {
  auto s = ouvrir_udp({"0.0.0.0", 0});
  if (!s) return std::nullopt;
  auto cible = vers_sys({"10.255.255.255", 1});
  if (!cible || ::connect(socket_de(*s), cible->sa(), cible->taille) != 0) return std::nullopt;
  auto local = adresse_locale(socket_de(*s));
  if (!local || local->ss_family != AF_INET) return std::nullopt;
  const in_addr a = reinterpret_cast<const sockaddr_in*>(&*local)->sin_addr;
  const std::uint32_t hote = ntohl(a.s_addr);
  if (hote == 0 || (hote >> 24) == 127) return std::nullopt;
  return ip_de(*local);
}

Resultat<void> autoriser_diffusion(Socket& socket) {
  BOOL oui = TRUE;
  if (::setsockopt(socket_de(socket), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&oui), sizeof oui) != 0)
    return erreur_wsa();
  return succes();
}

Resultat<void> envoyer_datagramme(Socket& socket, const AdresseSocket& destination,
                                  std::span<const unsigned char> octets) {
  auto sys = vers_sys(destination);
  if (!sys) return adresse_invalide(destination);
  if (octets.size() > INT_MAX) return erreur_wsa(WSAEMSGSIZE);
  if (::sendto(socket_de(socket), reinterpret_cast<const char*>(octets.data()), static_cast<int>(octets.size()), 0,
               sys->sa(), sys->taille) == SOCKET_ERROR)
    return erreur_wsa();
  return succes();
}

Resultat<Datagramme> recevoir_datagramme(Socket& socket, std::size_t taille_max) {
  Datagramme d;
  // One byte more than allowed: a datagram that fills it is too long (Windows fails one longer than the
  // buffer, having consumed it).
  d.octets.resize(std::min<std::size_t>(taille_max, INT_MAX - 1) + 1);
  sockaddr_storage s{};
  int taille = sizeof s;
  const int n = ::recvfrom(socket_de(socket), reinterpret_cast<char*>(d.octets.data()),
                           static_cast<int>(d.octets.size()), 0, reinterpret_cast<sockaddr*>(&s), &taille);
  if (n == SOCKET_ERROR) return erreur_wsa();
  if (static_cast<std::size_t>(n) > taille_max) return erreur_wsa(WSAEMSGSIZE);
  d.octets.resize(static_cast<std::size_t>(n));
  d.ip = ip_de(s);
  return d;
}

std::size_t octets_en_attente(Socket& socket) {
  u_long n = 0;
  if (::ioctlsocket(socket_de(socket), FIONREAD, &n) != 0) return 0;
  return static_cast<std::size_t>(n);
}

#endif
