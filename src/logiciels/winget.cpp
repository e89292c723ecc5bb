/*
 * Finds winget and checks that it answers. When it does not, tries two PowerShell steps in turn:
 * registering the App Installer package, then running the embedded repair script. After each step
 * winget is polled several times with a pause between tests, and success is returned as soon as
 * one test passes. The caller's callback gets a progress text before each step, and a missing
 * PowerShell ends the attempt at once.
 */
#include "logiciels/winget.h"

#include <chrono>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/commandes.h"
#include "commun/ressources.h"
#include "plateforme/environnement.h"
#include "plateforme/plateforme.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"

namespace {

// Time limits, in seconds, for the version check, the registration script and the install script.
constexpr std::uint64_t delai_version = 20;
constexpr std::uint64_t delai_enregistrement = 90;
constexpr std::uint64_t delai_installation = 900;
// Number of tests after each step. With the one-second default pause, 11 tests wait about 10 s and
// 31 tests about 30 s, plus the time each test takes.
constexpr int essais_apres_enregistrement = 11;
constexpr int essais_apres_installation = 31;
constexpr std::size_t longueur_max_detail = 160;

constexpr std::string_view texte_enregistrement = "Activation de winget (Programme d'installation d'application)…";
constexpr std::string_view texte_installation =
    "Téléchargement et installation de winget (Microsoft), une à trois minutes…";
constexpr std::string_view script_enregistrement =
    "Add-AppxPackage -RegisterByFamilyName -MainPackage Microsoft.DesktopAppInstaller_8wekyb3d8bbwe";
constexpr std::string_view prefixe_erreur = "ERREUR ";
constexpr std::string_view message_echec =
    "Installation automatique de winget impossible{}. Vérifier la connexion Internet, ou installer « Programme "
    "d'installation d'application » depuis le Microsoft Store, puis réessayer.";

std::string_view script_installation() {
  auto octets = ressource_embarquee("ressources/reparer_winget.ps1");
  // An absent resource gives an empty script.
  if (!octets) return {};
  return {reinterpret_cast<const char*>(octets->data()), octets->size()};
}

// Up to `essais` tests, with a pause between two of them.
bool attendre_winget(int essais, const PauseActivation& pause) {
  for (int i = 0; i < essais; ++i) {
    // There is no pause before the first test, so `essais` tests make at most `essais - 1` pauses.
    // An empty pause function skips them.
    if (i > 0 && pause) pause();
    if (winget_disponible()) return true;
  }
  return false;
}

}  // namespace

void pause_entre_tests_winget() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

std::optional<std::filesystem::path> chemin_winget() {
  if (auto trouve = chercher_programme("winget.exe", RecherchePath::Presence)) return trouve;
  if (auto local = variable_environnement("LOCALAPPDATA")) {
    std::filesystem::path candidat = chemin_utf8(*local) / "Microsoft" / "WindowsApps" / "winget.exe";
    std::error_code e;
    // symlink_status looks at the alias entry itself rather than its target, and the error code
    // keeps a failure from throwing.
    if (std::filesystem::exists(std::filesystem::symlink_status(candidat, e))) return candidat;
  }
  return std::nullopt;
}

bool winget_disponible() {
  auto chemin = chemin_winget();
  if (!chemin) return false;
  ResultatCommande r = executer_avec_delai({texte_chemin(*chemin), "--version"}, delai_version);
  if (r.code != 0) return false;
  std::string_view sortie = rogner(r.sortie);
  return !sortie.empty() && sortie.front() == 'v';
}

// Example: the line "ERREUR ERREUR pas de réseau\r" gives the detail " (pas de réseau)", which is
// inserted after "impossible". Only the first line that starts with the prefix is used. Without
// such a line the message reads "impossible. Vérifier…".
std::string message_echec_winget(std::string_view sortie) {
  std::string detail;
  std::size_t debut = 0;
  while (debut < sortie.size()) {
    auto fin = sortie.find('\n', debut);
    if (fin == std::string_view::npos) fin = sortie.size();
    std::string_view ligne = sortie.substr(debut, fin - debut);
    debut = fin + 1;
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    if (ligne.substr(0, prefixe_erreur.size()) != prefixe_erreur) continue;
    while (ligne.substr(0, prefixe_erreur.size()) == prefixe_erreur) ligne.remove_prefix(prefixe_erreur.size());
    detail = fmt::format(" ({})", premiers_caracteres(rogner(ligne), longueur_max_detail));
    break;
  }
  return fmt::format(fmt::runtime(message_echec), detail);
}

Resultat<void> activer_winget(const RappelProgression& rappel) {
  return activer_winget(rappel, pause_entre_tests_winget);
}

Resultat<void> activer_winget(const RappelProgression& rappel, const PauseActivation& pause) {
  if (winget_disponible()) return succes();

  auto signaler = [&](std::string_view texte) {
    if (rappel) rappel(std::string(texte));
  };
  signaler(texte_enregistrement);
  // Without PowerShell neither method can run: no test after it could succeed.
  if (auto r = lancer_powershell(script_enregistrement, delai_enregistrement);
      r.echec && r.echec->genre == GenreErreur::ProgrammeIntrouvable)
    return Erreur{fmt::format(fmt::runtime(message_echec), " (PowerShell introuvable)"),
                  GenreErreur::ProgrammeIntrouvable};
  if (attendre_winget(essais_apres_enregistrement, pause)) return succes();

  signaler(texte_installation);
  // The script's output is kept only to build the failure message if winget still does not answer.
  std::string sortie = lancer_powershell(script_installation(), delai_installation).texte;
  if (attendre_winget(essais_apres_installation, pause)) return succes();

  return Erreur{message_echec_winget(sortie)};
}
