// The element choice over a large profile (bench/elements.sh makes it and sets USERPROFILE): the screen is
// drawn headless frame after frame while the elements are measured in the background. Prints the
// processor time of each frame (median, 99th percentile, maximum), the number of elements, and the time
// from the start of the measure until every element is measured.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "centile.h"
#include "elements/catalogue.h"
#include "plateforme/temps_processeur.h"
#include "ui/actions.h"
#include "ui/banc_essai.h"

namespace {

bool tout_mesure(const AppMigration& app) {
  return app.mesures_elements->avec([](const auto& t) {
    return std::all_of(t.begin(), t.end(), [](const auto& m) { return m.has_value(); });
  });
}

}  // namespace

int main() {
  BancEssai banc(ImVec2(1240, 800));
  banc.trame();
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Migration;
  app.ecran = Ecran::ChoixElements;
  const auto debut = std::chrono::steady_clock::now();
  charger_elements_profil(app, app.profil, true, true);
  const double catalogue = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  const auto debut_mesure = std::chrono::steady_clock::now();
  std::vector<double> trames;
  double mesure = 0;
  for (;;) {
    const double avant = temps_processeur_fil();
    banc.trame();
    trames.push_back((temps_processeur_fil() - avant) * 1e3);
    if (tout_mesure(app)) {
      mesure = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut_mesure).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  // The same measure without the window, on this thread alone.
  const auto debut_direct = std::chrono::steady_clock::now();
  const std::atomic<bool> jamais{false};
  for (Element e : app.elements)
    if (!(e.reglage && e.sources.empty())) mesurer_element(e, &jamais);
  const double direct = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut_direct).count();
  fmt::print("{} éléments, catalogue construit en {:.3f} s\n", app.elements.size(), catalogue);
  fmt::print("même mesure sans la fenêtre : {:.3f} s\n", direct);
  fmt::print("mesure des éléments : {:.3f} s\n", mesure);
  fmt::print("trois premières trames : {:.3f} ms, {:.3f} ms, {:.3f} ms\n", trames.size() > 0 ? trames[0] : 0.0,
             trames.size() > 1 ? trames[1] : 0.0, trames.size() > 2 ? trames[2] : 0.0);
  fmt::print("{} trames pendant la mesure, processeur : médiane {:.3f} ms, 99e centile {:.3f} ms, maximum {:.3f} ms\n",
             trames.size(), centile(trames, 0.5), centile(trames, 0.99), centile(trames, 1.0));
  std::fflush(stdout);
  std::quick_exit(0);
}
