// Restore of a migration folder captured on Windows into the home folder of a Linux user: personal
// folders into the XDG folders, browser and mail profiles, Office files, fonts, wallpaper, Wi-Fi,
// printers and the site-password files; everything else under ~/Migration Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/progression.h"
#include "elements/manifeste.h"
#include "restauration/bilan.h"

// The folder of the home that gathers what has no known place on the Linux desktop.
inline constexpr std::string_view dossier_base_linux = "Migration Windows";

// Ids that only make sense on Windows: "appdata." ones, "office.blocs", "office.pensebetes" and
// "office.autocomplete". Never restored on Linux, never counted in the size.
bool id_propre_windows(std::string_view id);
// The selected ids that are not Windows-only, in their order.
std::vector<std::string> cles_applicables_linux(const std::vector<std::string>& elements);
// The work list: manifest elements whose id is selected (exact text) and not Windows-only, manifest order.
std::vector<const ManElement*> elements_applicables_linux(const std::vector<ManElement>& elements_manifeste,
                                                          const std::vector<std::string>& elements);
// Names of the selected Windows-only manifest elements, manifest order.
std::vector<std::string> elements_propres_windows(const std::vector<ManElement>& elements_manifeste,
                                                  const std::vector<std::string>& elements);

// The bytes that the Linux restore of the selection will copy; 0 when no applicable id remains.
std::uint64_t taille_selection_linux(const std::filesystem::path& dossier,
                                     const std::vector<ManElement>& elements_manifeste,
                                     const std::vector<std::string>& elements);

// Where an "autre." folder goes: its own place, the same place under the home, when it lay under the old
// profile (`ancien_profil`, the manifest's "profil") and that place is no hidden folder of the home (a
// piece beginning with '.': settings, start-up); else ~/Migration Windows/<its last name>.
std::filesystem::path cible_autre_dossier_linux(const ManElement& element, std::string_view ancien_profil,
                                                const std::filesystem::path& maison);
// That own place under the home, hidden or not; absent when the folder did not lie under the old profile.
std::optional<std::filesystem::path> place_propre_linux(const ManElement& element, std::string_view ancien_profil,
                                                        const std::filesystem::path& maison);

// Restores the selected elements into the home folder `maison`. Absent when a copy was cancelled (files
// copied so far stay). The caller has set `progression.total`. Never fails as a whole: per-element
// failures go to the journal or to `a_faire`. Site-password files are decrypted, only with a code,
// into a new folder of the temporary folder open to the owner only (files 0600).
std::optional<BilanRestauration> restaurer_vers_linux(const std::filesystem::path& dossier, const Manifeste& manifeste,
                                                      const std::vector<std::string>& elements,
                                                      const std::filesystem::path& maison,
                                                      const std::optional<std::string>& code, Progression& progression);
std::optional<BilanRestauration> restaurer_vers_linux(const DemandeRestauration& demande, Progression& progression);
