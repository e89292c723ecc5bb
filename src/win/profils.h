// User profiles of this PC and the seven known folders of a profile.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The profile of the user running the program: %USERPROFILE% when set and not empty, else ".".
std::filesystem::path profil_courant_utilisateur();

// The profile of the user running the program (%USERPROFILE%, else "."), then the other folders beside
// it sorted without regard to case, without system profiles, dot folders, links and files. Never empty.
std::vector<std::filesystem::path> profils_utilisateurs();

// The seven (label, path) pairs in order: Bureau, Documents, Images, Musique, Vidéos, Téléchargements,
// Favoris. For the running user's profile the system's answer is used when it gives one; otherwise,
// and always for another profile, the profile's default sub-folder.
std::vector<std::pair<std::string, std::filesystem::path>> dossiers_connus(const std::filesystem::path& profil,
                                                                           bool profil_courant);
// The known folder of that label; an unknown label gives the profile joined with the label.
std::filesystem::path dossier_connu(const std::filesystem::path& profil, bool profil_courant, std::string_view label);
