#include "plateforme/apparence_systeme.h"

#ifndef _WIN32

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "plateforme/environnement.h"
#include "plateforme/processus.h"

namespace {

using Horloge = std::chrono::steady_clock;

// The standard output of a program that ends with code 0 before `fin`; absent otherwise (it is then
// killed with what it started).
std::optional<std::string> sortie_avant(const std::vector<std::string>& commande, Horloge::time_point fin) {
  if (!chercher_dans_path(commande.front())) return std::nullopt;
  auto d = demarrer_processus(commande);
  if (!d.processus) return std::nullopt;
  Processus& p = *d.processus;
  std::string sortie;
  std::array<char, 4096> tampon{};
  // The error output is emptied as it comes, its bytes dropped: a program that filled that pipe would wait.
  std::vector<char> rebut(64 * 1024);
  auto vider_erreur = [&] { return lire_tube(p.erreur, rebut, 0).issue == IssueLecture::Donnees; };
  for (;;) {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now()).count();
    if (reste <= 0 || sortie.size() > 64 * 1024) return std::nullopt;  // the record's end kills it
    const int attente = vider_erreur() ? 0 : static_cast<int>(std::min<long long>(reste, 10));
    const Lecture l = lire_tube(p.sortie, tampon, attente);
    if (l.issue == IssueLecture::Donnees) sortie.append(tampon.data(), l.octets);
    if (l.issue == IssueLecture::Fin || l.issue == IssueLecture::Echec) break;
  }
  for (;;) {
    const EtatProcessus e = interroger_processus(p);
    if (e.etat == Etat::Termine) return e.code == 0 ? std::optional<std::string>(std::move(sortie)) : std::nullopt;
    if (e.etat == Etat::Inconnu || Horloge::now() >= fin) return std::nullopt;
    if (!vider_erreur()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A session bus to ask: without one, gdbus would try to start a bus of its own.
bool bus_de_session() {
  if (auto adresse = variable_environnement("DBUS_SESSION_BUS_ADDRESS"); adresse && !adresse->empty()) return true;
  auto dossier = variable_environnement("XDG_RUNTIME_DIR");
  std::error_code e;
  return dossier && !dossier->empty() && std::filesystem::exists(std::filesystem::path(*dossier) / "bus", e);
}

}  // namespace

PreferenceSysteme lire_preference_systeme(std::chrono::milliseconds delai) {
  const auto debut = Horloge::now();
  const auto fin = debut + delai;
  // The portal gets half the time, so that a portal that hangs leaves time for GNOME's key.
  if (bus_de_session()) {
    const std::vector<std::string> gdbus = {
        "gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
        "/org/freedesktop/portal/desktop", "--method", "org.freedesktop.portal.Settings.Read",
        "org.freedesktop.appearance", "color-scheme"};
    const std::vector<std::string> busctl = {
        "busctl", "--user", "call", "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.portal.Settings", "Read", "ss", "org.freedesktop.appearance", "color-scheme"};
    if (auto sortie = sortie_avant(chercher_dans_path("gdbus") ? gdbus : busctl, debut + delai / 2))
      if (auto p = preference_portail(*sortie)) return *p;
  }
  if (auto sortie = sortie_avant({"gsettings", "get", "org.gnome.desktop.interface", "color-scheme"}, fin))
    if (auto p = preference_gnome(*sortie)) return *p;
  return PreferenceSysteme::Aucune;
}

#endif
