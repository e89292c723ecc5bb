// Program entry: a test run on the console ("--essai..."), otherwise the window.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commun/ressources.h"
#include "main/essai.h"
#include "main/fenetre.h"
#include "plateforme/arret_programme.h"
#include "plateforme/console.h"
#include "plateforme/environnement.h"
#include "ui/application.h"
#include "vss/cliches.h"

int main(int argc, char** argv) {
  // Before any thread: a signal that ends the program erases the plain secrets it holds first.
  (void)installer_garde_arret();
  const std::vector<std::string> arguments = arguments_programme(argc, argv);

  if (!arguments.empty() && arguments.front().starts_with("--essai")) {
    (void)attacher_console_parent();  // without a parent console the lines go nowhere
    const bool lance = lancer_mode_essai(arguments);
    marquer_fin_programme(true);
    effacer_secrets_inscrits();
    return lance ? 0 : 1;
  }

  const OptionsFenetre options =
      options_fenetre(variable_environnement("KVT_TAILLE"), ressource_embarquee(chemin_icone));
  auto fin = lancer_fenetre(titre_application, options, creer_application);
  // The state is gone (its site-password files erased). Worker threads may still run, detached: the shadow
  // copies a capture still holds are deleted (they would stay on the PC for good), what they hold in clear (a
  // capture's Wi-Fi keys) is erased, then the process ends without running static destructors under them. A
  // worker coming back from a command then goes no further.
  supprimer_cliches_restants();
  marquer_fin_programme(true);
  effacer_secrets_inscrits();
  if (!fin) {
    fmt::print(stderr, "{}\n", fin.texte_erreur());
    return 1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}
