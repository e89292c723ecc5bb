// Folders that nobody else can have prepared: created new, open to their owner only (mode 0700).
// Files inside go through creer_fichier_exclusif (plateforme/fichier_exclusif.h).
#pragma once

#include <filesystem>

#include "socle/resultat.h"

// Creates the folder with mode 0700 exactly; its parent must exist. Refuses any existing path, a link
// included. Failure: "Impossible de créer {} : {}" with the path and the system's error text.
Resultat<void> creer_dossier_prive(const std::filesystem::path& chemin);
