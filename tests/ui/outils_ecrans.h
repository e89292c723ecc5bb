// Helpers of the screen tests: a plain environment for the window (its own data folder, no screenshot
// mode), a small user profile, and frames drawn until a condition holds.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"
#include "ui/banc_essai.h"

extern char** environ;

namespace kvt_test {

struct EnvironnementFenetre {
  DossierTemporaire d;
  VariableTemporaire xdg{"XDG_CONFIG_HOME", (d / "conf").string()};
  VariableTemporaire theme{"KVT_THEME", std::nullopt};
  VariableTemporaire capture{"KVT_CAPTURE", std::nullopt};
  VariableTemporaire page{"KVT_CAPTURE_PAGE", std::nullopt};
  VariableTemporaire image{"KVT_CAPTURE_IMAGE", std::nullopt};
  VariableTemporaire apropos{"KVT_CAPTURE_APROPOS", std::nullopt};
  VariableTemporaire automatique{"KVT_AUTO", std::nullopt};
  VariableTemporaire dest{"KVT_DEST", std::nullopt};
  VariableTemporaire sorties{"KVT_FAUX_SORTIES", (d / "sorties").string()};
  // The profile of "the user running the program", with a few files and a Chrome folder.
  VariableTemporaire profil{"USERPROFILE", (d / "profil").string()};
  VariableTemporaire local{"LOCALAPPDATA", std::nullopt};
  VariableTemporaire roaming{"APPDATA", std::nullopt};
  VariableTemporaire onedrive{"OneDrive", std::nullopt};
  EnvironnementFenetre() {
    std::filesystem::create_directories(d / "sorties");
    // A winget that answers at once (the software inventory of a capture asks it first).
    ecrire_fichier(d / "sorties/winget_version.txt", "v1.7.10861\n");
    ecrire_fichier(d / "profil/Documents/rapport.txt", std::string(3000, 'r'));
    ecrire_fichier(d / "profil/Documents/sous/notes.txt", std::string(2000, 'n'));
    ecrire_fichier(d / "profil/Desktop/liste.txt", std::string(500, 'l'));
    std::filesystem::create_directories(d / "profil/AppData/Local/Google/Chrome/User Data/Default");
  }
};

// Draws frames (a few milliseconds apart) until `condition` holds; false after `secondes`.
inline bool trames_jusqu_a(BancEssai& banc, const std::function<bool()>& condition, int secondes = delai_genereux) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(secondes);
  while (std::chrono::steady_clock::now() < fin) {
    banc.trame();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return false;
}

// A program name of this test run alone: closing programs asks every program of a name to end, and other
// test runs go on beside this one.
inline std::string nom_unique(const std::string& base) { return base + std::to_string(::getpid()); }

// A program of that name (a copy of sleep in `dossier`) that runs until it is killed, at the latest by the
// destructor.
struct ProgrammeOuvert {
  pid_t pid = -1;
  ProgrammeOuvert(const std::filesystem::path& dossier, const std::string& nom) {
    const std::string chemin = (dossier / nom).string();
    std::filesystem::copy_file("/bin/sleep", chemin);
    char* argv[] = {const_cast<char*>(chemin.c_str()), const_cast<char*>("60"), nullptr};
    if (::posix_spawn(&pid, chemin.c_str(), nullptr, nullptr, argv, environ) != 0) {
      pid = -1;
      return;
    }
    // Between the spawn and the exec the child still runs under this program's name.
    const std::filesystem::path exe = "/proc/" + std::to_string(pid) + "/exe";
    (void)attendre_que([&] {
      std::error_code e;
      return std::filesystem::read_symlink(exe, e).filename() == nom;
    });
  }
  ProgrammeOuvert(const ProgrammeOuvert&) = delete;
  ProgrammeOuvert& operator=(const ProgrammeOuvert&) = delete;
  // The signal that ended it, once it has ended; 0 while it still runs after a generous deadline.
  int signal_de_fin() {
    int statut = 0;
    if (pid <= 0 || !attendre_que([&] { return ::waitpid(pid, &statut, WNOHANG) == pid; })) return 0;
    pid = -1;
    return WIFSIGNALED(statut) ? WTERMSIG(statut) : -1;
  }
  ~ProgrammeOuvert() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// Closing programs held until the test lets it go (the names it was given kept); a generous deadline keeps
// a fault from hanging the run.
struct FermetureRetenue {
  std::atomic<bool> entree{false};
  std::atomic<bool> libere{false};
  std::atomic<bool> sortie{false};
  std::mutex verrou;
  std::vector<std::string> noms;
};
inline std::function<void(const std::vector<std::string>&, bool)> fermeture_retenue(std::shared_ptr<FermetureRetenue> r) {
  return [r](const std::vector<std::string>& noms, bool) {
    {
      std::lock_guard<std::mutex> garde(r->verrou);
      r->noms = noms;
    }
    r->entree = true;
    (void)attendre_que([&] { return r->libere.load(); });
    r->sortie = true;
  };
}
// Lets a held closing go at the end of the test, whatever its outcome.
struct LibererALaFin {
  std::shared_ptr<FermetureRetenue> r;
  ~LibererALaFin() { r->libere = true; }
};

}  // namespace kvt_test
