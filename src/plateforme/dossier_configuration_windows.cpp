#ifdef _WIN32

#include "plateforme/dossier_configuration.h"

#include "plateforme/environnement.h"

std::optional<std::filesystem::path> dossier_configuration_utilisateur() {
  return choisir_dossier_configuration(false, variable_environnement, std::nullopt);
}

#endif
