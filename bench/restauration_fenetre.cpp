// A restore started from the window: the migration folder (first argument) is opened as the restore choice
// opens it (its package plan built with the tools first on PATH), then "Restaurer" starts the restore into
// KVT_CIBLE while the screen is drawn headless every 50 ms until the result shows. Prints the time from the
// click to the result and the processor time of each frame during the restore (median, 99th percentile,
// maximum). KVT_SANS_LOGICIELS leaves the packages unticked.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "centile.h"
#include "plateforme/temps_processeur.h"
#include "ui/actions.h"
#include "ui/banc_essai.h"
#include "ui/ecrans/choix_restauration.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  BancEssai banc(ImVec2(1240, 800));
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  ouvrir_migration(app, std::filesystem::path(argv[1]), std::nullopt);
  while (app.ecran == Ecran::ChoixRestauration && !app.plan_reinstallation) {
    banc.trame();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (app.ecran != Ecran::ChoixRestauration) return 1;
  banc.trame();
  const auto debut = std::chrono::steady_clock::now();
  cliquer_restaurer(app);
  std::vector<double> trames;
  while (app.ecran != Ecran::RapportRestauration) {
    const double avant = temps_processeur_fil();
    banc.trame();
    trames.push_back((temps_processeur_fil() - avant) * 1e3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  const bool reussie = app.bilan_restauration && app.bilan_restauration->index() == 0;
  fmt::print("{:.3f}\n", duree);
  fmt::print(stderr, "restauration depuis la fenêtre : {:.3f} s ({}) ; {} trames, processeur : médiane {:.3f} ms, "
                     "99e centile {:.3f} ms, maximum {:.3f} ms\n",
             duree, reussie ? "terminée" : "en échec", trames.size(), centile(trames, 0.5), centile(trames, 0.99),
             centile(trames, 1.0));
  std::fflush(stdout);
  std::fflush(stderr);
  std::quick_exit(reussie ? 0 : 1);
}
