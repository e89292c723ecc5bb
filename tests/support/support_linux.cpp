#include "support/support.h"

#include <sched.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "socle/utf8.h"

namespace kvt_test {

// lstat gives a symlink's own mode, not its target's. A path that cannot be read gives 0, which
// every caller here reads as "no permission bit set".
unsigned mode_de(const std::filesystem::path& chemin) {
  struct stat s {};
  if (::lstat(chemin.c_str(), &s) != 0) return 0;
  return s.st_mode & 07777;
}

// The file needs other-read, and each folder from its parent up to `maison` (both included) needs
// other-execute. For example, /home/u/a/f with maison /home/u checks /home/u/a and /home/u. If
// `maison` is not an ancestor, the walk stops at the filesystem root. A folder that cannot be read
// reads as mode 0, so the result is false.
bool lisible_par_autrui(const std::filesystem::path& maison, const std::filesystem::path& fichier) {
  if ((mode_de(fichier) & S_IROTH) == 0) return false;
  for (std::filesystem::path d = fichier.parent_path();; d = d.parent_path()) {
    if ((mode_de(d) & S_IXOTH) == 0) return false;
    if (d == maison || d == d.parent_path()) return true;
  }
}

// umask returns the mask it replaces; it is kept in `ancien` and restored by the destructor.
// Several of these must be destroyed in the reverse order of their creation.
MasqueCreation::MasqueCreation(unsigned masque) : ancien(::umask(static_cast<mode_t>(masque))) {}
MasqueCreation::~MasqueCreation() { ::umask(static_cast<mode_t>(ancien)); }

namespace {

// The system's error texts follow the messages locale: every test program, and the programs it starts, runs
// in English whatever the desktop's language (the French texts are tested apart).
[[maybe_unused]] const bool messages_en_anglais = [] {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::unsetenv("LANGUAGE");
  // This runs during the static initialisation of this file, before any test body, so the tested
  // programs inherit the setting.
  return true;
}();

}  // namespace

// `pret` becomes true only once the tmpfs is mounted on `dossier`. On any failure a message goes
// to stderr, `pret` stays false, and the destructor leaves the folder alone.
PetitDisque::PetitDisque(std::filesystem::path d, std::uint64_t octets) : dossier(std::move(d)) {
  // Once per process: the mounts made here stay out of every other process's view.
  static const bool isole = [] {
    // unshare(CLONE_NEWNS) gives this process its own mount table. Remounting "/" recursively
    // private stops later mounts from spreading back to the host's table. Both need mount
    // privileges. Because the result is a static, one failure leaves every later PetitDisque not
    // ready.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      std::cerr << "espace de montage privé impossible : " << std::strerror(errno) << "\n";
      return false;
    }
    return true;
  }();
  if (!isole) return;
  // size= is in bytes, so writes past `octets` fail with no space left; mode sets the permissions
  // of the tmpfs root.
  const std::string options = "size=" + std::to_string(octets) + ",mode=0755";
  if (::mount("tmpfs", dossier.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    std::cerr << "montage de " << dossier << " impossible : " << std::strerror(errno) << "\n";
    return;
  }
  pret = true;
}

PetitDisque::~PetitDisque() {
  // MNT_DETACH unmounts even while files on the disk are still open; it is removed once they
  // close.
  if (pret) ::umount2(dossier.c_str(), MNT_DETACH);
}

// `ancienne` stays empty when the variable was unset, so the destructor then removes it instead of
// setting an empty value.
VariableTemporaire::VariableTemporaire(std::string n, std::optional<std::string> valeur) : nom(std::move(n)) {
  if (const char* v = std::getenv(nom.c_str())) ancienne = v;
  if (valeur)
    ::setenv(nom.c_str(), valeur->c_str(), 1);
  else
    ::unsetenv(nom.c_str());
}

VariableTemporaire::~VariableTemporaire() {
  if (ancienne)
    ::setenv(nom.c_str(), ancienne->c_str(), 1);
  else
    ::unsetenv(nom.c_str());
}

// Putting the fake folder first makes its programs win the lookup. When PATH is unset, the usual
// system folders stand in for it.
std::string path_avec_faux() {
  const char* p = std::getenv("PATH");
  return std::string(KVT_DOSSIER_FAUX) + ":" + (p ? p : "/usr/bin:/bin");
}

std::string path_devant(const std::filesystem::path& dossier) {
  const char* p = std::getenv("PATH");
  return dossier.string() + ":" + (p ? p : "/usr/bin:/bin");
}

// Linux has no system root to redirect, so callers get nothing to pass on.
std::optional<std::string> racine_systeme_avec_faux() { return std::nullopt; }

// The script is named after `programme`. Until `dossier/libre` exists, it creates `dossier/appele`
// and polls every 10 ms. Then it execs the fake program with the same arguments. A test can see
// the call arrive, then release it. The file gets mode 0755, and the function returns no system
// root.
std::optional<std::string> preparer_programme_retenu(const std::filesystem::path& dossier,
                                                     const std::string& programme) {
  // The folder is quoted for the shell because it may contain spaces or quotes.
  const std::string d = citer_shell(dossier.string());
  const std::string faux = citer_shell((std::filesystem::path(KVT_DOSSIER_FAUX) / programme).string());
  ecrire_fichier(dossier / programme, "#!/bin/sh\n"
                                      "if [ ! -e " + d + "/libre ]; then\n"
                                      "  : > " + d + "/appele\n"
                                      "  while [ ! -e " + d + "/libre ]; do sleep 0.01; done\n"
                                      "fi\n"
                                      "exec " + faux + " \"$@\"\n");
  std::filesystem::permissions(dossier / programme, std::filesystem::perms::owner_all |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::group_exec |
                                                        std::filesystem::perms::others_read |
                                                        std::filesystem::perms::others_exec);
  return std::nullopt;
}

// Builds one shell line: an optional cd, then the prefix unquoted (so it may hold assignments or a
// wrapper), then the quoted executable and arguments. stdout and stderr go to files in a temporary
// folder, and stdin is /dev/null so the program can never wait for input. The files are read back
// before that folder is removed when `d` goes out of scope.
Execution executer_programme(const std::vector<std::string>& arguments, const std::string& prefixe,
                             const std::filesystem::path& courant) {
  DossierTemporaire d;
  std::string commande;
  if (!courant.empty()) commande = "cd " + citer_shell(texte_natif_chemin(courant)) + " && ";
  if (!prefixe.empty()) commande += prefixe + " ";
  commande += citer_shell(texte_natif_chemin(executable()));
  for (const auto& a : arguments) commande += " " + citer_shell(a);
  commande += " >" + citer_shell(texte_natif_chemin(d / "sortie")) + " 2>" +
              citer_shell(texte_natif_chemin(d / "erreurs")) + " </dev/null";
  const int statut = std::system(commande.c_str());
  Execution e;
  // A signal, or a shell that could not run, is not a normal exit and gives -1.
  e.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  e.sortie = lire_fichier(d / "sortie");
  e.erreurs = lire_fichier(d / "erreurs");
  return e;
}

std::filesystem::path executable() { return KVT_EXECUTABLE; }

// Polls /proc/<pid>/stat every 20 ms for at most one minute. A missing entry, an unreadable line,
// or state Z (zombie) or X counts as ended; running out of time gives false.
bool processus_termine(long pid) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    // The state is the first field after the command name, between parentheses.
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string ligne;
    if (!std::getline(f, ligne)) return true;
    // rfind is used because the name may itself contain ')' or spaces. For "42 (a) b) S 1", the
    // last ')' is at index 9, so the state is 'S' at index 11.
    const auto fin_nom = ligne.rfind(')');
    if (fin_nom == std::string::npos || fin_nom + 2 >= ligne.size()) return true;
    const char etat = ligne[fin_nom + 2];
    if (etat == 'Z' || etat == 'X') return true;
    if (std::chrono::steady_clock::now() >= limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Only builds the command prefix. The server arguments travel as one quoted word after -s.
std::string sous_xvfb(const std::string& arguments_serveur) {
  std::string commande = citer_shell(std::string(KVT_DOSSIER_TESTS) + "/support/xvfb-essai");
  if (!arguments_serveur.empty()) commande += " -s " + citer_shell(arguments_serveur);
  return commande;
}

// Reruns this same binary, filtered to one test, under the wrapper. Leak detection is off, and
// timeout kills it after delai_genereux seconds. stdout and stderr share one file, which is
// printed only when the code is not 0; timeout's own 124 counts as a failure.
int relancer_sous_xvfb(const std::string& test) {
  const std::string soi = std::filesystem::read_symlink("/proc/self/exe").string();
  DossierTemporaire d;
  const std::string sortie = (d / "sortie").string();
  // Stopped a little before the test's own limit, so that its output is still shown.
  const std::string commande = sous_xvfb() + " env KVT_ESSAI_DANS_XVFB=1 LSAN_OPTIONS=detect_leaks=0 timeout " +
                               std::to_string(delai_genereux) + " " + citer_shell(soi) +
                               " --gtest_filter=" + citer_shell(test) + " >" + citer_shell(sortie) + " 2>&1";
  const int statut = std::system(commande.c_str());
  const int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  if (code != 0) std::cerr << lire_fichier(sortie);  // shows why
  return code;
}

// Each line of /proc/self/io reads as a key word and a number. rchar counts the bytes this process
// asked to read, cache hits included. It throws if the key never appears.
std::uint64_t octets_lus() {
  std::ifstream io("/proc/self/io");
  std::string cle;
  std::uint64_t valeur = 0;
  while (io >> cle >> valeur)
    if (cle == "rchar:") return valeur;
  throw std::runtime_error("/proc/self/io sans rchar");
}

// Only the inode is returned, not the device, so two results match meaningfully only on one
// filesystem. stat follows symlinks.
std::optional<std::uint64_t> identite_fichier(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_ino);
}

std::optional<DateSysteme> date_ecriture(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  return DateSysteme{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::optional<DateSysteme> date_acces(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  return DateSysteme{st.st_atim.tv_sec, st.st_atim.tv_nsec};
}

// UTIME_OMIT in the access slot leaves the access time unchanged when `acces` is absent. Flag 0
// follows symlinks.
bool fixer_dates(const std::filesystem::path& chemin, std::optional<DateSysteme> acces, DateSysteme ecriture) {
  struct timespec temps[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ecriture.secondes), ecriture.nanosecondes}};
  if (acces) temps[0] = {static_cast<time_t>(acces->secondes), acces->nanosecondes};
  return ::utimensat(AT_FDCWD, chemin.c_str(), temps, 0) == 0;
}

// PATH is only `outils` followed by /usr/bin:/bin. The script appends its whole argument line to
// `appels` and writes its pid. It then drops every leading --option and execs the rest, so the
// written pid is the wrapped command's own.
FauxInhibiteur::FauxInhibiteur()
    : path("PATH", outils.chemin.string() + ":/usr/bin:/bin"), var_traces("KVT_ESSAI_EVEIL", traces.chemin.string()) {
  ecrire_fichier(outils / "systemd-inhibit",
                 "#!/bin/sh\n"
                 "printf '%s\\n' \"$*\" >> \"$KVT_ESSAI_EVEIL/appels\"\n"
                 "echo $$ > \"$KVT_ESSAI_EVEIL/pid\"\n"
                 "while [ \"${1#--}\" != \"$1\" ]; do shift; done\n"
                 "exec \"$@\"\n");
  // owner_all alone gives mode 0700, enough for the test user to run it.
  std::filesystem::permissions(outils / "systemd-inhibit", std::filesystem::perms::owner_all);
}

std::string FauxInhibiteur::appels() const { return lire_fichier(traces / "appels"); }

// Empty while no call has happened, giving false. Afterwards it stays true while /proc still lists
// that pid, zombies included. stol throws if the file holds no number.
bool FauxInhibiteur::tient() const {
  const std::string pid = lire_fichier(traces / "pid");
  return !pid.empty() && std::filesystem::exists("/proc/" + std::to_string(std::stol(pid)));
}

// This matches the logged line: the script's arguments joined by spaces, then a newline. tail
// --pid waits for this test process to exit, so the inhibition lasts as long as the test.
std::string FauxInhibiteur::appel_attendu() {
  return "--what=sleep:idle --who=Korvanet Migration --why=Migration en cours --mode=block tail --pid=" +
         std::to_string(::getpid()) + " -f /dev/null\n";
}

}  // namespace kvt_test
