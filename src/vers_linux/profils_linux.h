// Firefox-family and Thunderbird profiles on Linux: where the profile root of a program lives (native,
// Snap or Flatpak), and the repair of a "profiles.ini" copied from Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The profile root of the program `cle` ("firefox", "thunderbird", "librewolf", "waterfox", "zen",
// "floorp"; any other key k gives home/".k") in this home. Looks only at what exists; never fails.
std::filesystem::path racine_profil_linux(const std::filesystem::path& maison, std::string_view cle);
// The same, with the system folders (/snap/bin, /var/lib/flatpak/app) looked for under `racine_systeme`.
std::filesystem::path racine_profil_linux(const std::filesystem::path& maison, std::string_view cle,
                                          const std::filesystem::path& racine_systeme);
// The program of the browser `cle` on the search path: its own name, or Debian's "<cle>-esr" ("firefox-esr").
std::optional<std::string> programme_navigateur_linux(std::string_view cle);

// A browser's "profiles.ini" takes a few hundred bytes a profile: a larger one is no such file.
inline constexpr std::uint64_t taille_max_profiles_ini = 1024 * 1024;

// Deletes "installs.ini" and the profiles' "compatibility.ini", then rewrites "profiles.ini" with
// relative '/' paths, without the Install sections, the Windows default profile kept as the default.
// False when "profiles.ini" cannot be read (a link, not a file, over taille_max_profiles_ini) or written
// back.
bool reparer_profiles_ini(const std::filesystem::path& racine);

// Appends the lines of a section that ends to `sortie`: an Install section is dropped; in a Profile
// section, with a chosen default, the "Default=" lines go and "Default=1" follows the last non-blank
// line when the section's first Path names that default.
void reecrire_section_profiles_ini(const std::optional<std::string>& defaut_choisi, std::string_view nom_section,
                                   std::vector<std::string>& lignes_section, std::vector<std::string>& sortie);

// The last component of a '\' or '/' path text ("" for a text of separators only).
std::string dernier_composant(std::string_view chemin);
