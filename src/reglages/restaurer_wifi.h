// Restore of the saved Wi-Fi networks onto Windows: each profile file of a migration folder (sealed, or
// plain without a protection code) is added for every user with "netsh wlan add profile".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commun/progression.h"

inline constexpr std::uint64_t delai_netsh = 120;

// Adds every profile file of `dossier_wifi` (sorted by name). With a code each file is a sealed file;
// without one each file is the XML profile itself. Refused profiles are journalled as "Wi-Fi {} : {}".
// Returns "{} réseau(x) ajouté(s)" followed by " : " and the names shown when at least one was added.
// Stops before the next profile once the job's cancel flag is up.
std::string restaurer_wifi(const std::filesystem::path& dossier_wifi, const std::optional<std::string>& code,
                           Progression& progression);

// The name shown for an added profile file name ("Wi-Fi-Maison.xml" gives "Fi-Maison"): trailing ".xml"
// removed, then what follows the first '-'; a name without '-' is shown whole.
std::string nom_affiche_wifi(std::string_view nom_fichier);
