// Reading back the mail accounts that the capture saved in "reglages/comptes-courriel.json".
#pragma once

#include <filesystem>
#include <vector>

#include "reglages/comptes.h"

// The accounts of the migration folder `dossier`; empty when the file is missing, unreadable, not valid
// JSON, not an array of accounts, or of accounts that would take more than three times its size (and 16 MiB).
std::vector<Compte> lire_comptes_courriel(const std::filesystem::path& dossier);
