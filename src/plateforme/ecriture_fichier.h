// Files the program rewrites whole (settings) and files it must leave no trace of (plain secrets).
#pragma once

#include <filesystem>
#include <string_view>

#include "socle/resultat.h"

// Writes the bytes to a new file beside `chemin`, then renames it over `chemin`: a reader sees the old
// content or the new one, never a part. The folder must exist. Failure: "Écriture impossible ({}) : {}".
Resultat<void> remplacer_fichier(const std::filesystem::path& chemin, std::string_view contenu);

// Overwrites the regular file with as many zero bytes as it holds, then deletes it. A link is deleted
// without touching what it names. Failure: "Effacement impossible ({}) : {}" (the file may remain).
Resultat<void> effacer_fichier_secret(const std::filesystem::path& chemin);

// Erases a folder of plain secrets: every regular file below it is overwritten with zeros, then the whole tree
// is removed. Links are removed, never followed. Failures are ignored (what cannot be erased stays).
void effacer_dossier_secret(const std::filesystem::path& dossier);
