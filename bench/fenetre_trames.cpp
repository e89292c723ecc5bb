// The home screen, or the start page that KVT_CAPTURE_PAGE names, drawn in a real window for 300 frames in a
// row (bench/fenetre.sh runs it under a virtual X server, bench/fenetre_wine.sh its Windows build under Wine).
// Prints the time from the start of the process to the end of the first frame and, over the frames, the
// processor time of the update with the building of the draw lists (median, 99th percentile, maximum); the
// OpenGL drawing and the buffer swap are timed apart.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "centile.h"
#include "commun/ressources.h"
#include "main/fenetre.h"
#include "plateforme/environnement.h"
#include "ui/application.h"
#include "ui/mode_capture.h"

namespace {

constexpr int trames_chauffe = 10;
constexpr int trames_mesurees = 300;

// The program's application, asked for the next frame at once until enough frames are drawn.
struct Entrainee final : ApplicationFenetre {
  std::unique_ptr<AppMigration> app;
  void mise_a_jour(ContexteTrame& trame) override {
    app->mise_a_jour(trame);
    trame.redessiner_dans = 0.0;
    trame.fermer = trame.numero + 1 >= trames_chauffe + trames_mesurees;
  }
};

// The screen drawn: the home, or the start page that KVT_CAPTURE_PAGE names.
const char* nom_ecran() {
  switch (page_depart(variable_kvt("KVT_CAPTURE_PAGE"))) {
    case PageDepart::Elements: return "du choix des éléments";
    case PageDepart::Destination: return "de la destination";
    case PageDepart::Nettoyage: return "du nettoyage";
    case PageDepart::Attente: return "de l'attente";
    case PageDepart::Restaurer: return "du choix de la restauration";
    case PageDepart::Accueil: break;
  }
  return "de l'accueil";
}

}  // namespace

int main() {
  const auto debut = std::chrono::steady_clock::now();
  std::optional<double> premiere_trame;
  std::vector<double> processeur, interface, rendu;
  OptionsFenetre options =
      options_fenetre(variable_environnement("KVT_TAILLE"), ressource_embarquee(chemin_icone));
  options.mesure = [&](const MesureTrame& m) {
    if (!premiere_trame)
      premiere_trame = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    if (m.numero < trames_chauffe) return;
    processeur.push_back(m.processeur_interface_s * 1e3);
    interface.push_back(m.duree_interface_s * 1e3);
    rendu.push_back(m.duree_rendu_s * 1e3);
  };
  auto fin = lancer_fenetre(titre_application, options, [](ContexteCreation& c) {
    auto e = std::make_unique<Entrainee>();
    e->app = creer_app_migration(c);
    return e;
  });
  if (!fin || processeur.empty()) {
    fmt::print(stderr, "{}\n", fin ? "aucune trame" : fin.texte_erreur());
    return 1;
  }
  fmt::print("démarrage jusqu'à la fin de la première trame : {:.0f} ms\n", *premiere_trame * 1e3);
  fmt::print("{} trames {}, processeur de la mise à jour et des listes de dessin : médiane {:.3f} ms, "
             "99e centile {:.3f} ms, maximum {:.3f} ms\n",
             processeur.size(), nom_ecran(), centile(processeur, 0.5), centile(processeur, 0.99), centile(processeur, 1.0));
  // Windows counts a thread's processor time by scheduler ticks (10 to 16 ms): there only the mean over the
  // frames tells the time of one.
  double somme = 0;
  for (double t : processeur) somme += t;
  fmt::print("  processeur moyen par trame : {:.3f} ms\n", somme / static_cast<double>(processeur.size()));
  fmt::print("  même partie en temps écoulé : médiane {:.3f} ms, 99e centile {:.3f} ms\n", centile(interface, 0.5),
             centile(interface, 0.99));
  fmt::print("  rendu OpenGL et échange des tampons (pilote) : médiane {:.3f} ms, 99e centile {:.3f} ms\n",
             centile(rendu, 0.5), centile(rendu, 0.99));
  std::fflush(stdout);
  std::_Exit(0);  // outputs flushed; no destructors of the window's workers
}
