#include "plateforme/console.h"

#include "plateforme/plateforme.h"

std::vector<std::string> arguments_programme(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

Resultat<void> attacher_console_parent() { return Erreur{texte_non_disponible}; }
