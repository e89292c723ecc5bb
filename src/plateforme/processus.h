// Child processes: start with an argument list and two output pipes, poll, wait, kill the whole tree,
// read a pipe with a time-out; programs on the search path and the running programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/fournisseur.h"
#include "plateforme/plateforme.h"
#include "plateforme/proprietaire.h"
#include "socle/resultat.h"

// Read end of a pipe; closed with the object.
struct Tube {
  PoigneeSysteme poignee = poignee_absente;

  Tube() = default;
  explicit Tube(PoigneeSysteme p) : poignee(p) {}
  Tube(Tube&& autre) noexcept;
  Tube& operator=(Tube&& autre) noexcept;
  Tube(const Tube&) = delete;
  Tube& operator=(const Tube&) = delete;
  ~Tube();

  bool ouvert() const { return poignee != poignee_absente; }
  void fermer();
};

// A started child. It leads its own group of processes (Linux: a process group; Windows: a job object),
// so killing it reaches the programs it started. A record dropped while its child has not been collected
// kills that tree and collects the child.
struct Processus {
  long pid = -1;
  bool collecte = false;  // ended and collected: the pid is no longer ours
  // Windows: the process handle and the job object holding the child and what it starts (unused on Linux).
  PoigneeSysteme poignee = poignee_absente;
  PoigneeSysteme groupe = poignee_absente;
  Tube sortie;
  Tube erreur;

  Processus() = default;
  Processus(Processus&& autre) noexcept;
  Processus& operator=(Processus&& autre) noexcept;
  Processus(const Processus&) = delete;
  Processus& operator=(const Processus&) = delete;
  ~Processus();
};

// Why a child could not be started.
struct EchecDemarrage {
  int code_systeme = 0;
  // ProgrammeIntrouvable when the program or a folder of its path does not exist.
  GenreErreur genre = GenreErreur::Autre;
  std::string texte;  // "<description> (os error <code>)"
};

struct DemarrageProcessus {
  std::optional<Processus> processus;  // absent when the start failed
  EchecDemarrage echec;
};

// Starts the program (first text) with the other texts as its arguments, each reaching it as one
// argument. A name without a folder is looked up on the search path. Standard input is the null device;
// standard output and error go to two new pipes that no other child inherits. `avec_sorties` false sends
// both outputs to the null device instead (no pipes).
DemarrageProcessus demarrer_processus(std::span<const std::string> commande, bool avec_sorties = true);

// As demarrer_processus with both pipes, the child running as `utilisateur`: its user and group ids, no
// supplementary group, its home as HOME and working folder, none of the XDG folders of the program's user,
// and its own session's runtime folder and bus when it has a session open. Windows: as the program's user.
DemarrageProcessus demarrer_processus_pour(const UtilisateurEnfant& utilisateur, std::span<const std::string> commande);

// The bus of the session that the user `uid` has open (its runtime folder's "bus", a socket of that user);
// absent without one, and on Windows.
std::optional<std::filesystem::path> bus_de_session(std::uint32_t uid);
// The folder of the users' runtime folders, one per uid ("/run/user"). A test puts its own in place until the
// returned guard goes.
GardeFournisseur<std::filesystem::path> fixer_dossier_sessions(std::filesystem::path dossier);
std::filesystem::path dossier_sessions();

enum class Etat { EnCours, Termine, Inconnu };

// Exit code of an ended child: its exit status; a child ended by a signal gives 128 + the signal number.
struct EtatProcessus {
  Etat etat = Etat::Inconnu;
  std::int32_t code = 0;
};

// Has the child ended? Never waits.
EtatProcessus interroger_processus(Processus& p);
// Waits for the child to end.
EtatProcessus attendre_processus(Processus& p);
// Kills the child and every program of its process group. False when nothing could be signalled.
bool tuer_arbre_processus(Processus& p);
// Gives the child up to a thread of its own that collects it when it ends; the record no longer holds it
// (its pipes stay with it).
void abandonner_processus(Processus& p);

enum class IssueLecture { Donnees, Fin, Attente, Echec };

struct Lecture {
  IssueLecture issue = IssueLecture::Echec;
  std::size_t octets = 0;
};

// Reads what the pipe holds, waiting at most `delai_ms` milliseconds for something to arrive.
// Fin: every writer has closed it. Attente: nothing arrived in time.
Lecture lire_tube(Tube& tube, std::span<char> tampon, int delai_ms);

// Folders of the search path (PATH split as the system splits it: at ':' on Linux, at ';' on Windows);
// absent when PATH is not set.
std::optional<std::vector<std::filesystem::path>> dossiers_path();

// Folders looked in, before those of PATH, for a program named without a folder: the system's own
// (Windows: the system folder, then the Windows folder; Linux: none). A test puts its own in place until
// the returned guard goes (its fakes then come before the system's programs).
using DossiersProgrammes = std::optional<std::vector<std::filesystem::path>>;
GardeFournisseur<DossiersProgrammes> fixer_dossiers_programmes(std::vector<std::filesystem::path> dossiers);
std::vector<std::filesystem::path> dossiers_programmes();

// How a program is looked for on the search path: the one lookup of the program, with the two rules
// its callers need.
enum class RecherchePath : std::uint8_t {
  // The file that starting this name would run: a name holding a folder is taken as it is; a bare name is
  // looked for in the folders of dossiers_programmes(), then in those of PATH. Linux: the first executable
  // regular file of that name, an empty entry of PATH being the current folder, and without PATH the
  // system's default folders. Windows: the first regular file of that name, ".exe" added to a name
  // without extension (to a path holding a folder too), empty entries left out.
  Lancement,
  // Whether the program is installed: the first file of that name that is not a folder (links followed,
  // execute permission not looked at) in a folder of PATH, cut as the system cuts it, a folder between
  // double quotes unquoted and empty entries left out; nothing without PATH.
  Presence,
};
std::optional<std::filesystem::path> chercher_programme(std::string_view nom,
                                                        RecherchePath recherche = RecherchePath::Lancement);
// True when the search path holds a file of that name (RecherchePath::Presence).
bool chercher_dans_path(std::string_view nom);

// The command line that hands each text to a Windows program as one argument: the quoting that the C
// runtime's argument parser reverses (spaces, tabs, quotes, backslashes before a quote, an empty text).
// The first text, the program, is put between quotes when it holds a blank, never escaped.
std::string ligne_de_commande_windows(std::span<const std::string> commande);

// Starts a program and leaves it running; it is collected in the background when it ends.
// Its outputs go to the null device.
Resultat<void> lancer_sans_attendre(std::span<const std::string> commande);

// Executable names of the running programs (one per process, duplicates kept).
std::vector<std::string> programmes_en_cours();
// Asks every running program of one of these names to end (names compared without case and without
// ".exe"); this program is never among them. Gives the number of programs asked.
std::size_t terminer_programmes(std::span<const std::string> noms);
