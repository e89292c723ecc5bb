// Restore of a migration folder into a Windows user profile: each selected element's files to where
// Windows and the applications expect them, the Windows settings, the site-password files decrypted for
// import, and the result that the end screen and the migration report read.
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

// The bytes that restoring the selected elements will copy: the files under each relative path of an
// element, or the recorded size of an element without one. Elements the manifest check refuses count 0.
std::uint64_t taille_selection(const std::filesystem::path& dossier, const std::vector<ManElement>& elements_manifeste,
                               const std::vector<std::string>& elements);

// Restores the selected elements into `profil`. Absent when the copy was cancelled (files copied so far
// stay). `progression.total` is set by the caller.
std::optional<BilanRestauration> restaurer_vers_windows(const std::filesystem::path& dossier, const Manifeste& manifeste,
                                                        const std::vector<std::string>& elements,
                                                        const std::filesystem::path& profil, bool profil_courant,
                                                        const std::optional<std::string>& code,
                                                        Progression& progression);
std::optional<BilanRestauration> restaurer_vers_windows(const DemandeRestauration& demande, Progression& progression);

// True when Windows accepted the image as the desktop wallpaper.
bool appliquer_fond_windows(const std::filesystem::path& chemin);

// The selected elements in restore order: manifest order, then files and the rest first, "reglages."
// next, "appdata." last (stable).
std::vector<const ManElement*> ordre_restauration(const std::vector<ManElement>& elements_manifeste,
                                                  const std::vector<std::string>& elements);
// Where an "autre." folder goes: its own place (the same place under the new profile when it lay under
// the old one, else its own path when its drive exists here) unless that is a system or start-up place
// (lieu_systeme_windows), else Documents\Dossiers migrés\<its name>.
std::filesystem::path cible_autre_dossier(const ManElement& element, std::string_view ancien_profil,
                                          const std::filesystem::path& profil,
                                          const std::filesystem::path& documents);
// The own place of an "autre." folder as above, system places included; absent when it has none.
std::optional<std::filesystem::path> place_propre_windows(const ManElement& element, std::string_view ancien_profil,
                                                          const std::filesystem::path& profil);
// True for a place where Windows or programs look for what to run: the Windows folder, Program Files (both),
// ProgramData (those of this system, and those names at the root of the place's own drive), and the
// AppData folder of the profile `profil` or of any profile beside it; and a folder that holds one of those
// of this system or a profile's AppData (a drive root, a profile folder, the profiles' folder).
bool lieu_systeme_windows(const std::filesystem::path& place, const std::filesystem::path& profil);

// The largest wallpaper picture a restore copies.
inline constexpr std::uint64_t taille_max_fond = 256ull * 1024 * 1024;
