// Work files that nobody else can have prepared: created new, readable by the owner only.
#pragma once

#include <filesystem>
#include <string_view>

#include "socle/resultat.h"

// Creates the file (it must not exist yet, not even as a link) with mode 0600 and writes the bytes.
// A partly written file is removed. Failure: "Écriture impossible ({}) : {}".
Resultat<void> creer_fichier_exclusif(const std::filesystem::path& chemin, std::string_view contenu);
