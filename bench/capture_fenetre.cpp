// A capture started from the window, headless (bench/capture_fenetre.sh runs it): the profile's elements
// as "--essai-capture" takes them (profile of another user, not this PC's), measured, then captured into
// the folder given, the screen drawn every few milliseconds until the end screen. Prints the time from
// the start to the end of the job and the processor time of the frames (median, 99th percentile, max).
// Usage: bench_capture_fenetre PROFILE DESTINATION
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "centile.h"
#include "plateforme/temps_processeur.h"
#include "ui/actions.h"
#include "ui/banc_essai.h"
#include "socle/utf8.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  BancEssai banc(ImVec2(1240, 800));
  banc.trame();
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Migration;
  app.ecran = Ecran::Destination;
  charger_elements_profil(app, chemin_utf8(argv[1]), false, false);
  while (!app.mesures_elements->avec([](const auto& t) {
    return std::all_of(t.begin(), t.end(), [](const auto& m) { return m.has_value(); });
  }))
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  app.dossier_destination = argv[2];
  app.code_protection = "ABCD-EFGH";
  const auto debut = std::chrono::steady_clock::now();
  demarrer_capture(app, elements_selectionnes(app));
  std::vector<double> trames;
  while (app.ecran != Ecran::FinCapture) {
    const double avant = temps_processeur_fil();
    banc.trame();
    trames.push_back((temps_processeur_fil() - avant) * 1e3);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  const double duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  const bool reussie = app.issue_capture && app.issue_capture->index() == 0;
  fmt::print("{} {:.3f} {:.3f} {:.3f} {:.3f}\n", reussie ? "ok" : "echec", duree, centile(trames, 0.5),
             centile(trames, 0.99), centile(trames, 1.0));
  std::fflush(stdout);
  std::quick_exit(reussie ? 0 : 1);
}
