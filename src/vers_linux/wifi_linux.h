// Wi-Fi networks captured on Windows turned into NetworkManager connections through nmcli.
// A network key is handed to nmcli in a file readable by the owner only, never on a command line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commun/progression.h"

// Adds one connection per Windows WLAN profile file of `dossier_wifi` (sealed with `code` when given,
// plain otherwise); returns the detail of the "Réseaux Wi-Fi" line. Per-network failures go to the
// journal, what the technician must do by hand to `a_faire`. Stops before the next profile once the job's
// cancel flag is up.
std::string restaurer_wifi_linux(const std::filesystem::path& dossier_wifi, const std::optional<std::string>& code,
                                 Progression& progression, std::vector<std::string>& a_faire);
