// Restore of the saved Wi-Fi networks onto Windows: each profile file of a migration folder (sealed, or
// plain without a protection code) is added for every user with "netsh wlan add profile".
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commun/progression.h"

inline constexpr std::uint64_t delai_netsh = 120;

// The private folders of the temporary folder where a restore puts the Wi-Fi profiles or keys it hands over in
// clear (to netsh on Windows, to nmcli on Linux): this prefix and 8 hexadecimal digits.
inline constexpr std::string_view prefixe_dossier_wifi = "kvt_wifi_";
inline constexpr std::size_t chiffres_dossier_wifi = 8;

// Adds every profile file of `dossier_wifi` (sorted by name). With a code each file is a sealed file;
// without one each file is the XML profile itself. Refused profiles are journalled as "Wi-Fi {} : {}".
// Returns "{} réseau(x) ajouté(s)" followed by " : " and the names shown when at least one was added.
// Stops before the next profile once the job's cancel flag is up.
std::string restaurer_wifi(const std::filesystem::path& dossier_wifi, const std::optional<std::string>& code,
                           Progression& progression);

// The name shown for an added profile file name ("Wi-Fi-Maison.xml" gives "Fi-Maison"): trailing ".xml"
// removed, then what follows the first '-'; a name without '-' is shown whole.
std::string nom_affiche_wifi(std::string_view nom_fichier);

// The folders of Wi-Fi profiles or keys in clear that an earlier run left in `temporaire` (it was killed, it
// crashed): each file zero-filled, then the folder removed. Folders held by a running program, links and
// folders that are not this user's private ones are left alone.
void effacer_dossiers_wifi_abandonnes(const std::filesystem::path& temporaire);
