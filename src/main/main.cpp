// Program entry: a test run on the console ("--essai..."), otherwise the window.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commun/ressources.h"
#include "main/essai.h"
#include "main/fenetre.h"
#include "plateforme/console.h"
#include "plateforme/environnement.h"
#include "ui/application.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = arguments_programme(argc, argv);

  if (!arguments.empty() && arguments.front().starts_with("--essai")) {
    (void)attacher_console_parent();  // without a parent console the lines go nowhere
    return lancer_mode_essai(arguments) ? 0 : 1;
  }

  const OptionsFenetre options =
      options_fenetre(variable_environnement("KVT_TAILLE"), ressource_embarquee(chemin_icone));
  auto fin = lancer_fenetre(titre_application, options, creer_application);
  if (!fin) {
    fmt::print(stderr, "{}\n", fin.texte_erreur());
    return 1;
  }
  // The state is gone (its site-password files erased). Worker threads may still run, detached: the
  // process ends without running static destructors under them.
  std::fflush(stdout);
  std::fflush(stderr);
  std::quick_exit(0);
}
