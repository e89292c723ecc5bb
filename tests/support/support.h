// Test helpers: temporary folders, fake programs first on PATH, small file reads and writes.
#pragma once

#include <string_view>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commun/cle_secrete.h"

namespace kvt_test {

// The folders of this build (tests/, the fakes, the program's executable: empty on Windows), from the one
// source generated per build (tests/CMakeLists.txt).
extern const char* const chemin_dossier_tests;
extern const char* const chemin_dossier_faux;
extern const char* const chemin_executable;
#define KVT_DOSSIER_TESTS (::kvt_test::chemin_dossier_tests)
#define KVT_DOSSIER_FAUX (::kvt_test::chemin_dossier_faux)
#define KVT_EXECUTABLE (::kvt_test::chemin_executable)

// How long a test waits for the state that proves a worker done before it gives up: only a fault reaches
// it, so it is generous (two loaded cores under the sanitizers).
inline constexpr int delai_genereux = 180;
// Looks at `condition` every few milliseconds until it holds; false after `secondes`.
bool attendre_que(const std::function<bool()>& condition, int secondes = delai_genereux);

// A fresh folder under the temporary folder, removed with everything in it at the end of the test.
struct DossierTemporaire {
  std::filesystem::path chemin;
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  // `rel` is UTF-8 text.
  std::filesystem::path operator/(const std::string& rel) const;
};

// Sets an environment variable for the life of the object, then puts back the earlier value.
struct VariableTemporaire {
  std::string nom;
  std::optional<std::string> ancienne;
  VariableTemporaire(std::string nom, std::optional<std::string> valeur);
  ~VariableTemporaire();
};

// A real small disk: a tmpfs of `octets` bytes mounted on the existing folder `dossier`, seen by this
// process alone (the first one moves the process into a private mount namespace; the tests run as
// root). `pret` says whether it is mounted; unmounted by the destructor, the folder is as before.
struct PetitDisque {
  std::filesystem::path dossier;
  bool pret = false;
  PetitDisque(std::filesystem::path dossier, std::uint64_t octets);
  ~PetitDisque();
  PetitDisque(const PetitDisque&) = delete;
  PetitDisque& operator=(const PetitDisque&) = delete;
};

// Puts the fakes' folder (dossier_faux()) first on PATH, and before the system's own folders where the
// program looks for a program (Windows), and sends the fakes' argument log to a file (KVT_FAUX_JOURNAL).
// SystemRoot leads to the fake PowerShell (Windows: a system root of the fakes; Linux: unset).
// KVT_FAUX_SORTIES names a folder where a test may leave canned outputs for the fakes.
struct FauxProgrammes {
  DossierTemporaire dossier;
  VariableTemporaire path;
  VariableTemporaire journal;
  VariableTemporaire racine;
  struct GardeProgrammes;
  std::unique_ptr<GardeProgrammes> programmes;  // the fakes' folder before the system's
  FauxProgrammes();
  ~FauxProgrammes();
  std::filesystem::path fichier_journal() const;
  // Lines of the argument log: one line per call, the program name then its arguments separated by '|'.
  std::vector<std::string> appels() const;
};

// The separator of PATH's folders.
inline constexpr char separateur_path = std::filesystem::path::preferred_separator == '\\' ? ';' : ':';

// Makes `dossier` the system's temporary folder for the life of the object (TMPDIR on Linux, TMP and TEMP
// on Windows: all three are set).
struct DossierTemporaireSysteme {
  VariableTemporaire tmpdir, tmp, temp;
  explicit DossierTemporaireSysteme(const std::filesystem::path& dossier);
};

// Holds the first call of one fake program: a stand-in put first where the program looks for it (its folder
// first on PATH and before the fakes' folder, after FauxProgrammes) leaves a mark when it is called, waits
// until the test lets it go, then answers as the fake of that name (Linux: a shell script that runs the fake
// of tests/faux; Windows: a copy of the fake program, held by the file "retenu" beside it); its later calls
// answer at once. The test learns that a worker has reached that call, acts, and lets the call end.
struct ProgrammeRetenu {
  DossierTemporaire dossier;
  VariableTemporaire path;
  std::unique_ptr<FauxProgrammes::GardeProgrammes> programmes;
  std::unique_ptr<VariableTemporaire> racine;  // SystemRoot, for PowerShell on Windows
  explicit ProgrammeRetenu(const std::string& programme);
  ~ProgrammeRetenu();
  // Waits for the first call, at most `delai`; false when none came.
  bool attendre_appel(std::chrono::seconds delai) const;
  // Lets the held call, and every later one, go on.
  void liberer() const;
  // A thread that, once the first call is held, raises `drapeau` and lets the call go (after a generous
  // deadline it lets it go anyway); to be joined once the run has ended.
  std::thread lever_a_l_appel(std::atomic<bool>& drapeau) const;
};
// For ProgrammeRetenu: PATH with that folder first; the stand-in of that program put in the folder, and the
// SystemRoot that leads to it when the program looks for it there.
std::string path_devant(const std::filesystem::path& dossier);
std::optional<std::string> preparer_programme_retenu(const std::filesystem::path& dossier, const std::string& programme);

// A file time as the system holds it (links followed): whole seconds since 1970 (negative before) and
// nanoseconds (multiples of 100 on Windows).
struct DateSysteme {
  std::int64_t secondes = 0;
  long nanosecondes = 0;
};
// The file system's number of the file a path leads to (Linux: its inode; Windows: its file index), the
// same as long as the file is not replaced; absent when it cannot be read.
std::optional<std::uint64_t> identite_fichier(const std::filesystem::path& chemin);
std::optional<DateSysteme> date_ecriture(const std::filesystem::path& chemin);
std::optional<DateSysteme> date_acces(const std::filesystem::path& chemin);
// Sets the last-write time, and the last-access time when given; false when the system refuses.
bool fixer_dates(const std::filesystem::path& chemin, std::optional<DateSysteme> acces, DateSysteme ecriture);

// Windows only: makes the new folder `jonction` a junction to the folder `cible` (an absolute path), the
// system's own folder link; false when the system refuses.
bool creer_jonction(const std::filesystem::path& cible, const std::filesystem::path& jonction);

std::string lire_fichier(const std::filesystem::path& chemin);

// A text of many entries: `debut`, then entree(0), entree(1)… until it holds `taille` bytes, then `fin`; with
// the number of entries.
struct EntreesRepetees {
  std::string texte;
  std::size_t n = 0;
};
// A row of a table of such texts: its entry, and whether the text is read.
struct CasEntrees {
  const char* nom;
  std::string (*entree)(std::size_t n);
  bool lu;
};
EntreesRepetees entrees_repetees(std::string_view debut, std::string (*entree)(std::size_t),
                                 std::string_view fin, std::size_t taille);
// n bytes drawn from a generator seeded with `graine`: the same for the same seed, no block repeated.
std::string octets_pseudo_aleatoires(std::size_t n, unsigned graine);
// The bytes of a text.
std::vector<unsigned char> octets(std::string_view texte);
// True when `morceau` is part of `texte`; when `valeur` is one of `valeurs`.
bool contient(const std::string& texte, std::string_view morceau);
bool contient(const std::vector<std::string>& valeurs, const std::string& valeur);
// One line read from a pipe, its end of line kept; empty at the end.
std::string lire_ligne(FILE* flux);
// The text between single quotes for /bin/sh.
std::string citer_shell(const std::string& texte);

// Waits, a minute at most, for the process of this id to end (Linux: gone or a zombie): true when it has.
bool processus_termine(long pid);
// The number a program wrote into the file, waiting a minute at most for it to appear; 0 without one.
long lire_nombre_attendu(const std::filesystem::path& fichier);
// Whether this run is the one under a virtual X server that `relancer_sous_xvfb` started.
bool dans_xvfb();
// Runs the test of that name (its gtest filter) of this executable again under a virtual X server of its
// own; its exit code. The OpenGL driver, loaded and unloaded by the window system, leaves a few unnamed
// allocations behind: leak checks are off in that run only.
int relancer_sous_xvfb(const std::string& test);

// Copies a screenshot into the folder named by KVT_GARDER_CAPTURES, when that is set, to be looked at.
void garder_capture(const std::filesystem::path& png);

// The bytes this process has read so far, from files, pipes and devices alike: a reader that takes a huge
// or endless file through shows here, however fast the machine.
std::uint64_t octets_lus();

// One run of the program's executable: exit code and both outputs.
struct Execution {
  int code = -1;
  std::string sortie;
  std::string erreurs;
  std::vector<std::string> lignes() const;  // standard output, line by line
};
// Runs the executable with the arguments, standard input on /dev/null; `prefixe` is put before it (a command
// such as "env -u DISPLAY"), and the run starts in `courant` when given.
Execution executer_programme(const std::vector<std::string>& arguments, const std::string& prefixe = "",
                             const std::filesystem::path& courant = {});
void ecrire_fichier(const std::filesystem::path& chemin, const std::string& contenu);
// Non-empty folders under the names a restore sets `dossier` aside to, this minute and the next: the
// setting aside fails (a folder is never renamed over a non-empty one).
void bloquer_mise_de_cote(const std::filesystem::path& dossier);

// Path of the program's executable and of the fakes' folder (Linux: tests/faux; Windows: the fakes built
// from tests/faux/windows), set by the build.
std::filesystem::path executable();
std::filesystem::path dossier_faux();
// For FauxProgrammes: PATH with the fakes' folder first; the SystemRoot of the fakes (unset on Linux).
std::string path_avec_faux();
std::optional<std::string> racine_systeme_avec_faux();
// The start of a shell command that runs what follows under a virtual X server of its own (tests may start
// several at once); `arguments_serveur` go to the server ("-screen 0 1600x1000x24").
std::string sous_xvfb(const std::string& arguments_serveur = "");

#ifndef _WIN32
// The permission bits of the path itself (a link's own, not its target's); 0 when it cannot be read.
unsigned mode_de(const std::filesystem::path& chemin);
// Whether a user who is neither the owner nor of the group reads `fichier`: the file lets others read and every
// folder from `maison` (itself included) down to it lets them through.
bool lisible_par_autrui(const std::filesystem::path& maison, const std::filesystem::path& fichier);
// The process's file-creation mask, set for the life of the object.
struct MasqueCreation {
  unsigned ancien;
  explicit MasqueCreation(unsigned masque);
  ~MasqueCreation();
  MasqueCreation(const MasqueCreation&) = delete;
  MasqueCreation& operator=(const MasqueCreation&) = delete;
};

// A stand-in for "systemd-inhibit" first on PATH (the system's folders after it): it notes its arguments
// and its process number, then runs the command it was given, as the real one does.
struct FauxInhibiteur {
  DossierTemporaire outils;
  DossierTemporaire traces;
  VariableTemporaire path;
  VariableTemporaire var_traces;
  FauxInhibiteur();
  // Its calls, one line of arguments each.
  std::string appels() const;
  // Called, and its command still runs.
  bool tient() const;
  // The arguments the program gives it, for this process.
  static std::string appel_attendu();
};
#endif

// A key whose 32 bytes all hold the value.
inline CleSecrete cle_de(unsigned char valeur) {
  CleSecrete c;
  c.octets.fill(valeur);
  return c;
}

}  // namespace kvt_test
