// Reading back the mail accounts that the capture saved in "reglages/comptes-courriel.json".
#pragma once

#include <filesystem>
#include <vector>

#include "reglages/comptes.h"

// The accounts of the migration folder `dossier`; empty when the file is missing, unreadable, not valid
// JSON or not an array of accounts.
std::vector<Compte> lire_comptes_courriel(const std::filesystem::path& dossier);
