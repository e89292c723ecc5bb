/*
 * Linux side of child processes. demarrer_processus lets posix_spawnp start the child in a process
 * group of its own, with default signal actions and optional pipes. demarrer_processus_pour forks
 * by hand so the child can take another user's ids and environment; a close-on-exec return pipe
 * tells the parent whether the exec was reached. A Processus owns its pid until waitpid collects
 * it (collecte), and a record dropped while its child is uncollected kills and collects it.
 * abandonner_processus and lancer_sans_attendre hand the collecting to a detached thread. Program
 * lookup walks PATH, and the running programs are read from /proc.
 */
#include "plateforme/processus.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "plateforme/environnement.h"
#include "plateforme/interne.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"

extern char** environ;

// Only a non-negative descriptor is closed, and the handle is reset afterwards, so a second call
// or the destructor does nothing.
void Tube::fermer() {
  if (poignee >= 0) ::close(static_cast<int>(poignee));
  poignee = poignee_absente;
}

// The source is left with pid -1, so its destructor neither kills nor waits.
Processus::Processus(Processus&& autre) noexcept
    : pid(std::exchange(autre.pid, -1)),
      collecte(std::exchange(autre.collecte, false)),
      sortie(std::move(autre.sortie)),
      erreur(std::move(autre.erreur)) {}

Processus& Processus::operator=(Processus&& autre) noexcept {
  if (this != &autre) {
    // The child this record held moves into a local whose destructor kills and collects it before
    // the other record's child is taken over.
    Processus ancien(std::move(*this));
    pid = std::exchange(autre.pid, -1);
    collecte = std::exchange(autre.collecte, false);
    sortie = std::move(autre.sortie);
    erreur = std::move(autre.erreur);
  }
  return *this;
}

// The tree is killed before the wait, so the wait cannot block on a child that keeps running.
Processus::~Processus() {
  if (pid > 0 && !collecte) {
    tuer_arbre_processus(*this);
    attendre_processus(*this);
  }
}

namespace {

// Closes the descriptors of the spawn set-up in every outcome.
struct Preparation {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributs;
  // Each flag is set only once its init call succeeded, so the destructor destroys only what was
  // initialised.
  bool actions_pretes = false;
  bool attributs_prets = false;
  ~Preparation() {
    if (actions_pretes) posix_spawn_file_actions_destroy(&actions);
    if (attributs_prets) posix_spawnattr_destroy(&attributs);
  }
};

DemarrageProcessus demarrage_echoue(int code) {
  DemarrageProcessus d;
  d.echec.code_systeme = code;
  // A failure inside posix_spawnp also lands here, e.g. ENOENT for "a/b/prog" when folder a/b is
  // missing, giving ProgrammeIntrouvable.
  d.echec.genre = code == ENOENT || code == ENOTDIR ? GenreErreur::ProgrammeIntrouvable : GenreErreur::Autre;
  d.echec.texte = erreur_systeme(code);
  return d;
}

// A command that can reach the child whole: a program, and no text holding a NUL byte.
bool commande_transmissible(std::span<const std::string> commande) {
  // An empty command has no program, and a NUL byte would silently cut the argument at c_str().
  return !commande.empty() && std::none_of(commande.begin(), commande.end(), [](const std::string& t) {
           return t.find('\0') != std::string::npos;
         });
}

// The command as exec takes it: its texts, then a null pointer (they live as long as `commande`).
std::vector<char*> arguments_exec(std::span<const std::string> commande) {
  std::vector<char*> arguments;
  arguments.reserve(commande.size() + 1);
  // The const_cast only fits exec's prototype. The pointers go into `commande`, which must outlive
  // the spawn.
  for (const auto& t : commande) arguments.push_back(const_cast<char*>(t.c_str()));
  arguments.push_back(nullptr);
  return arguments;
}

// A started child and the read ends of its outputs (closed ones when it has none).
DemarrageProcessus demarrage_reussi(pid_t pid, Tube sortie, Tube erreur) {
  DemarrageProcessus d;
  d.processus.emplace();
  d.processus->pid = pid;
  d.processus->sortie = std::move(sortie);
  d.processus->erreur = std::move(erreur);
  return d;
}

bool creer_tube(Tube& lecture, Tube& ecriture) {
  int fd[2];
  // With O_CLOEXEC neither end survives an exec, so another child started at the same time
  // inherits nothing. Only the dup2 copies on 1 and 2 survive, because dup2 clears the flag.
  if (::pipe2(fd, O_CLOEXEC) != 0) return false;
  lecture = Tube(fd[0]);
  ecriture = Tube(fd[1]);
  return true;
}

std::int32_t code_de_statut(int statut) {
  // Example: a child killed by SIGKILL (9) gives 128 + 9 = 137.
  if (WIFEXITED(statut)) return WEXITSTATUS(statut);
  if (WIFSIGNALED(statut)) return 128 + WTERMSIG(statut);
  return -1;
}

EtatProcessus attente(Processus& p, int options) {
  // No pid, or already collected: Inconnu, and waitpid is never called for a pid that may now
  // belong to someone else.
  if (p.pid <= 0 || p.collecte) return {};
  for (;;) {
    int statut = 0;
    pid_t r = ::waitpid(static_cast<pid_t>(p.pid), &statut, options);
    if (r == 0) return {Etat::EnCours, 0};
    if (r == static_cast<pid_t>(p.pid)) {
      if (!WIFEXITED(statut) && !WIFSIGNALED(statut)) continue;  // stopped or continued: not an end
      p.collecte = true;
      return {Etat::Termine, code_de_statut(statut)};
    }
    // Any other error (such as ECHILD) gives Inconnu and leaves collecte false.
    if (r < 0 && errno == EINTR) continue;
    return {};
  }
}

}  // namespace

DemarrageProcessus demarrer_processus(std::span<const std::string> commande, bool avec_sorties) {
  if (!commande_transmissible(commande)) return demarrage_echoue(EINVAL);
  std::vector<char*> arguments = arguments_exec(commande);

  Tube sortie_lecture, sortie_ecriture, erreur_lecture, erreur_ecriture;
  if (avec_sorties) {
    if (!creer_tube(sortie_lecture, sortie_ecriture)) return demarrage_echoue(errno);
    // On failure, the Tubes already made close as they leave scope.
    if (!creer_tube(erreur_lecture, erreur_ecriture)) return demarrage_echoue(errno);
  }

  Preparation prep;
  int r = posix_spawn_file_actions_init(&prep.actions);
  if (r != 0) return demarrage_echoue(r);
  prep.actions_pretes = true;
  r = posix_spawnattr_init(&prep.attributs);
  if (r != 0) return demarrage_echoue(r);
  prep.attributs_prets = true;

  r = posix_spawn_file_actions_addopen(&prep.actions, 0, "/dev/null", O_RDONLY, 0);
  if (r == 0 && avec_sorties) {
    r = posix_spawn_file_actions_adddup2(&prep.actions, static_cast<int>(sortie_ecriture.poignee), 1);
    if (r == 0) r = posix_spawn_file_actions_adddup2(&prep.actions, static_cast<int>(erreur_ecriture.poignee), 2);
  } else if (r == 0) {
    r = posix_spawn_file_actions_addopen(&prep.actions, 1, "/dev/null", O_WRONLY, 0);
    if (r == 0) r = posix_spawn_file_actions_addopen(&prep.actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (r != 0) return demarrage_echoue(r);

  // Own process group, no blocked signal, default signal actions (an ignored SIGPIPE is not passed on).
  sigset_t vide, tous;
  sigemptyset(&vide);
  sigfillset(&tous);
  r = posix_spawnattr_setflags(&prep.attributs,
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 makes the group id equal to the child's pid, which tuer_arbre_processus relies on with
  // kill(-pid).
  if (r == 0) r = posix_spawnattr_setpgroup(&prep.attributs, 0);
  if (r == 0) r = posix_spawnattr_setsigmask(&prep.attributs, &vide);
  if (r == 0) r = posix_spawnattr_setsigdefault(&prep.attributs, &tous);
  if (r != 0) return demarrage_echoue(r);

  pid_t pid = -1;
  // For a bare name, posix_spawnp searches PATH itself. The child gets the program's environment
  // unchanged.
  r = ::posix_spawnp(&pid, arguments[0], &prep.actions, &prep.attributs, arguments.data(), environ);
  if (r != 0) return demarrage_echoue(r);

  // The local write ends close as this returns, so the parent's readers see Fin once every holder
  // of them has ended.
  return demarrage_reussi(pid, std::move(sortie_lecture), std::move(erreur_lecture));
}

namespace {

// The environment of a child run for another user: the program's, without what points into the program's
// user's home or session, with the user's home, names and open session.
std::vector<std::string> environnement_pour(const UtilisateurEnfant& u, const std::string& maison) {
  constexpr std::string_view retires[] = {"HOME=",           "USER=",           "LOGNAME=",
                                          "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",  "XDG_CACHE_HOME=",
                                          "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=", "DBUS_SESSION_BUS_ADDRESS="};
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view v = *e;
    // Every entry starting with one of these prefixes is dropped; the ones that apply to the user
    // are added back below.
    if (std::none_of(std::begin(retires), std::end(retires), [&](std::string_view r) { return v.starts_with(r); }))
      env.emplace_back(v);
  }
  env.push_back("HOME=" + maison);
  passwd entree{};
  passwd* trouve = nullptr;
  std::vector<char> tampon(16384);
  // When the lookup fails or the fixed 16384-byte buffer is too small, USER and LOGNAME are simply
  // left unset.
  if (::getpwuid_r(u.ids.uid, &entree, tampon.data(), tampon.size(), &trouve) == 0 && trouve && trouve->pw_name) {
    env.push_back(std::string("USER=") + trouve->pw_name);
    env.push_back(std::string("LOGNAME=") + trouve->pw_name);
  }
  if (auto bus = bus_de_session(u.ids.uid)) {
    // Example: bus /run/user/1000/bus gives XDG_RUNTIME_DIR=/run/user/1000.
    env.push_back("XDG_RUNTIME_DIR=" + bus->parent_path().string());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus->string());
  }
  return env;
}

// In the child between fork and exec: system calls only. The failure's errno goes to `retour` and the
// child ends.
[[noreturn]] void finir_enfant(int retour, int code) {
  (void)!::write(retour, &code, sizeof code);
  ::_exit(127);
}

}  // namespace

std::optional<std::filesystem::path> bus_de_session(std::uint32_t uid) {
  // Example: uid 1000 gives dossier_sessions()/1000/bus.
  const std::filesystem::path bus = dossier_sessions() / std::to_string(uid) / "bus";
  struct stat s {};
  // stat follows links. Only a socket owned by that very uid counts as the user's bus.
  if (::stat(bus.c_str(), &s) != 0 || !S_ISSOCK(s.st_mode) || s.st_uid != uid) return std::nullopt;
  return bus;
}

DemarrageProcessus demarrer_processus_pour(const UtilisateurEnfant& utilisateur, std::span<const std::string> commande) {
  if (!commande_transmissible(commande)) return demarrage_echoue(EINVAL);
  // A path that is no program is left to the exec, which says why.
  auto programme = chercher_programme(commande[0], RecherchePath::Lancement);
  // Only a name holding '/' is kept; a bare name not found fails with ENOENT here, since execve
  // does no PATH search.
  if (!programme && commande[0].find('/') != std::string::npos) programme = std::filesystem::path(commande[0]);
  if (!programme) return demarrage_echoue(ENOENT);

  // Everything the child needs is made before the fork: it allocates nothing.
  std::vector<char*> arguments = arguments_exec(commande);
  std::error_code e;
  // The child changes to this folder and gets it as HOME. If absolute() fails, the text as given
  // is used.
  const std::filesystem::path absolue = std::filesystem::absolute(utilisateur.maison, e);
  const std::string maison = (e ? utilisateur.maison : absolue).string();
  const std::vector<std::string> env = environnement_pour(utilisateur, maison);
  std::vector<char*> variables;
  // These pointers go into `env`, which stays alive across the fork.
  for (const auto& v : env) variables.push_back(const_cast<char*>(v.c_str()));
  variables.push_back(nullptr);
  const std::string chemin = programme->string();
  const uid_t uid = utilisateur.ids.uid;
  const gid_t gid = utilisateur.ids.gid;

  Tube sortie_lecture, sortie_ecriture, erreur_lecture, erreur_ecriture, retour_lecture, retour_ecriture;
  if (!creer_tube(sortie_lecture, sortie_ecriture)) return demarrage_echoue(errno);
  if (!creer_tube(erreur_lecture, erreur_ecriture)) return demarrage_echoue(errno);
  if (!creer_tube(retour_lecture, retour_ecriture)) return demarrage_echoue(errno);
  const int sortie = static_cast<int>(sortie_ecriture.poignee);
  const int erreur = static_cast<int>(erreur_ecriture.poignee);
  const int retour = static_cast<int>(retour_ecriture.poignee);

  // No handler of the program runs in the child: signals stay blocked until their actions are the default.
  sigset_t tous, avant;
  // Every signal stays blocked from before the fork until the child has reset all actions, so no
  // handler of the program can run in the child.
  sigfillset(&tous);
  ::pthread_sigmask(SIG_SETMASK, &tous, &avant);
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct sigaction defaut {};
    defaut.sa_handler = SIG_DFL;
    // sigaction fails for SIGKILL and SIGSTOP; that failure is ignored.
    for (int s = 1; s < NSIG; ++s) (void)::sigaction(s, &defaut, nullptr);
    sigset_t vide;
    sigemptyset(&vide);
    ::setpgid(0, 0);
    const int nul = ::open("/dev/null", O_RDONLY);
    if (nul < 0 || ::dup2(nul, 0) < 0 || ::dup2(sortie, 1) < 0 || ::dup2(erreur, 2) < 0) finir_enfant(retour, errno);
    // The spare descriptor is closed only when it is not itself one of 0, 1 or 2.
    if (nul > 2) ::close(nul);
    // Groups first, then the group, then the user: after it nothing can be changed back.
    if (::syscall(SYS_setgroups, 0, nullptr) != 0) finir_enfant(retour, errno);
    if (::syscall(SYS_setresgid, gid, gid, gid) != 0) finir_enfant(retour, errno);
    if (::syscall(SYS_setresuid, uid, uid, uid) != 0) finir_enfant(retour, errno);
    // A home that cannot be entered falls back to "/" rather than failing the start.
    if (::chdir(maison.c_str()) != 0) (void)!::chdir("/");
    ::sigprocmask(SIG_SETMASK, &vide, nullptr);
    ::execve(chemin.c_str(), arguments.data(), variables.data());
    finir_enfant(retour, errno);
  }
  // errno is saved before pthread_sigmask can overwrite it.
  const int erreur_fork = errno;
  ::pthread_sigmask(SIG_SETMASK, &avant, nullptr);
  if (pid < 0) return demarrage_echoue(erreur_fork);
  (void)::setpgid(pid, pid);
  sortie_ecriture.fermer();
  erreur_ecriture.fermer();
  // The parent must drop its write end of the return pipe, or the read below would never see
  // end-of-file.
  retour_ecriture.fermer();

  // The return pipe closes at the exec (close-on-exec) or carries why the child could not get there.
  int code = 0;
  ssize_t n;
  do {
    n = ::read(static_cast<int>(retour_lecture.poignee), &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  // A full code means the child failed before exec and has ended with 127. It is collected here so
  // no zombie remains. A read of 0 means the exec closed the pipe.
  if (n == static_cast<ssize_t>(sizeof code)) {
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    return demarrage_echoue(code);
  }
  return demarrage_reussi(pid, std::move(sortie_lecture), std::move(erreur_lecture));
}

EtatProcessus interroger_processus(Processus& p) { return attente(p, WNOHANG); }

EtatProcessus attendre_processus(Processus& p) { return attente(p, 0); }

bool tuer_arbre_processus(Processus& p) {
  if (p.pid <= 0) return false;
  // The group is signalled even after the child is collected, because programs it started may
  // still be in it.
  bool fait = ::kill(-static_cast<pid_t>(p.pid), SIGKILL) == 0;
  // A child that left its group is still ours until collected.
  if (!p.collecte && ::kill(static_cast<pid_t>(p.pid), SIGKILL) == 0) fait = true;
  return fait;
}

void abandonner_processus(Processus& p) {
  if (p.pid <= 0 || p.collecte) return;
  // The shared pointer keeps the record alive for the thread. p keeps its pipes and, with pid -1,
  // its destructor does nothing.
  auto reste = std::make_shared<Processus>();
  reste->pid = std::exchange(p.pid, -1);
  try {
    std::thread([reste] { attendre_processus(*reste); }).detach();
  } catch (const std::system_error&) {
    // The child stays uncollected, and its record's destructor skips the kill.
    reste->collecte = true;  // no thread to wait: left as it is, never waited for here
  }
}

Lecture lire_tube(Tube& tube, std::span<char> tampon, int delai_ms) {
  if (!tube.ouvert()) return {IssueLecture::Echec, 0};
  const int descripteur = static_cast<int>(tube.poignee);
  pollfd attente_lecture{descripteur, POLLIN, 0};
  // A negative delai_ms makes poll wait without limit.
  int r = ::poll(&attente_lecture, 1, delai_ms);
  // An interrupted wait is reported as Attente, so the caller simply polls again.
  if (r == 0 || (r < 0 && errno == EINTR)) return {IssueLecture::Attente, 0};
  if (r < 0) return {IssueLecture::Echec, 0};
  for (;;) {
    // A single read returns what is there, up to the buffer's size. A hang-up with nothing left
    // reads 0, which gives Fin.
    ssize_t n = ::read(descripteur, tampon.data(), tampon.size());
    if (n > 0) return {IssueLecture::Donnees, static_cast<std::size_t>(n)};
    if (n == 0) return {IssueLecture::Fin, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return {IssueLecture::Attente, 0};
    return {IssueLecture::Echec, 0};
  }
}

namespace {

bool executable(const std::filesystem::path& chemin) {
  struct stat s;
  // stat follows links, so a link to an executable regular file counts. access checks execute
  // permission for the real user.
  if (::stat(chemin.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
  return ::access(chemin.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::filesystem::path> chercher_pour_lancer(std::string_view nom,
                                                          const std::vector<std::filesystem::path>& premiers) {
  if (nom.find('/') != std::string_view::npos) {
    std::filesystem::path chemin(nom);
    if (executable(chemin)) return chemin;
    return std::nullopt;
  }
  // Without PATH, the spawn looks in the system's default folders.
  auto dossiers = dossiers_path().value_or(std::vector<std::filesystem::path>{"/bin", "/usr/bin"});
  // premiers come first. Example: PATH ":/usr/bin" with no premiers checks "nom" in the current
  // folder, then /usr/bin/nom.
  dossiers.insert(dossiers.begin(), premiers.begin(), premiers.end());
  for (const auto& d : dossiers) {
    // An empty entry is the current folder.
    auto chemin = d.empty() ? std::filesystem::path(nom) : d / nom;
    if (executable(chemin)) return chemin;
  }
  return std::nullopt;
}

// Linux has no system folders searched ahead of PATH.
std::vector<std::filesystem::path> dossiers_programmes_systeme() { return {}; }

Resultat<void> lancer_sans_attendre(std::span<const std::string> commande) {
  auto d = demarrer_processus(commande, false);
  if (!d.processus) return Erreur{d.echec.texte};
  auto p = std::make_shared<Processus>(std::move(*d.processus));
  try {
    std::thread([p] { attendre_processus(*p); }).detach();
  } catch (const std::system_error&) {
    // No thread to collect it: leave it running rather than kill what was just opened.
    p->collecte = true;
  }
  return succes();
}

namespace {

std::string nom_de_lien(const std::filesystem::path& lien) {
  std::error_code e;
  auto cible = std::filesystem::read_symlink(lien, e);
  if (e) return {};
  // The link target's last component is the executable's file name.
  std::string nom = texte_natif_chemin(cible.filename());
  constexpr std::string_view efface = " (deleted)";
  // A removed executable's link ends in " (deleted)", e.g. "prog (deleted)" gives "prog".
  if (nom.size() > efface.size() && nom.ends_with(efface)) nom.resize(nom.size() - efface.size());
  return nom;
}

}  // namespace

// Kernel threads and ended processes are skipped.
void parcourir_programmes(const std::function<void(long, std::string)>& fn) {
  std::error_code e;
  for (auto it = std::filesystem::directory_iterator("/proc", e); !e && it != std::filesystem::directory_iterator();
       it.increment(e)) {
    std::string pid = texte_natif_chemin(it->path().filename());
    // Only all-digit entries of /proc are processes.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Kernel threads and ended processes have an empty command line.
    std::ifstream ligne(it->path() / "cmdline", std::ios::binary);
    if (!ligne || ligne.peek() == std::char_traits<char>::eof()) continue;
    // When the exe link cannot be read (e.g. permission), the kernel's short name from comm is
    // used instead.
    std::string nom = nom_de_lien(it->path() / "exe");
    if (nom.empty()) {
      std::ifstream comm(it->path() / "comm");
      std::getline(comm, nom);
    }
    // pid holds digits only, so stol can parse it.
    if (!nom.empty()) fn(std::stol(pid), std::move(nom));
  }
}

// SIGTERM only asks; true means the signal was delivered, not that the program ended.
bool demander_fin_programme(long pid) { return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }
