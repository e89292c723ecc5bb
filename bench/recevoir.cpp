// From "Recevoir" to a reception that listens and sends its beacon (run inside a network namespace that
// holds only the loopback: bench/restauration.sh). Each round presses "Recevoir" on the restore source
// through the test seam and times, from the frame that carries the click, the first TCP connection
// accepted on the transfer port and the first beacon heard on the discovery port; then "Annuler".
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "plateforme/sockets.h"
#include "reseau/decouverte.h"
#include "ui/banc_essai.h"

namespace {

using Horloge = std::chrono::steady_clock;

double ms_depuis(Horloge::time_point debut) {
  return std::chrono::duration<double, std::milli>(Horloge::now() - debut).count();
}

}  // namespace

int main() {
  const int essais = std::max(1, std::atoi(std::getenv("KVT_BENCH_ESSAIS") ? std::getenv("KVT_BENCH_ESSAIS") : "5"));
  auto balises = ouvrir_udp({"0.0.0.0", port_decouverte});
  if (!balises) {
    fmt::print(stderr, "{}\n", balises.texte_erreur());
    return 1;
  }
  (void)fixer_delai_reception(*balises, 20);
  BancEssai banc(ImVec2(1240, 800));
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  std::vector<double> ecoute, balise;
  for (int i = 0; i < essais; ++i) {
    app.ecran = Ecran::SourceRestauration;
    banc.trame();
    const TraceWidget* bouton = banc.trouver("Recevoir", GenreTrace::Bouton);
    if (!bouton) return 1;
    const ImVec2 centre = bouton->centre();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = centre;
    io.MouseDown[0] = false;
    banc.trame();
    io.MouseDown[0] = true;
    banc.trame();
    io.MouseDown[0] = false;
    const auto debut = Horloge::now();
    banc.trame();  // the release: "Recevoir" acts in this frame
    std::optional<double> t_ecoute, t_balise;
    while ((!t_ecoute || !t_balise) && ms_depuis(debut) < 5000) {
      if (!t_ecoute && connecter_tcp({"127.0.0.1", port_transfert}, 1000)) t_ecoute = ms_depuis(debut);
      if (!t_balise) {
        if (auto d = recevoir_datagramme(*balises, 2048); d && lire_balise(d->octets)) t_balise = ms_depuis(debut);
      }
    }
    if (app.ecran != Ecran::AttenteAncienPc || !t_ecoute || !t_balise) {
      fmt::print(stderr, "réception non démarrée\n");
      return 1;
    }
    ecoute.push_back(*t_ecoute);
    balise.push_back(*t_balise);
    fmt::print("essai {} : écoute {:.1f} ms, balise {:.1f} ms\n", i + 1, *t_ecoute, *t_balise);
    // "Annuler", then the port is let go before the next round.
    if (app.reception) app.reception->arret->store(true);
    app.reception.reset();
    app.ecran = Ecran::SourceRestauration;
    for (int k = 0; k < 200 && connecter_tcp({"127.0.0.1", port_transfert}, 200); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (recevoir_datagramme(*balises, 2048)) {
    }
  }
  fmt::print("de « Recevoir » à l'écoute : meilleur {:.1f} ms, pire {:.1f} ms ; à la première balise : meilleur "
             "{:.1f} ms, pire {:.1f} ms\n",
             *std::min_element(ecoute.begin(), ecoute.end()), *std::max_element(ecoute.begin(), ecoute.end()),
             *std::min_element(balise.begin(), balise.end()), *std::max_element(balise.begin(), balise.end()));
  std::fflush(stdout);
  std::quick_exit(0);
}
