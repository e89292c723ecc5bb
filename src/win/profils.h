// User profiles of this PC, the seven known folders of a profile, a browser's user-data folder in a
// profile, and joining relative paths written with either separator.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Navigateur;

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

// AppData\Local or AppData\Roaming of the profile (by the row's `local`), joined with its `racine_profil`.
std::filesystem::path dossier_navigateur(const std::filesystem::path& profil, const Navigateur& navigateur);

// A path from UTF-8 text (the program's texts are UTF-8 on every system).
std::filesystem::path chemin_utf8(std::string_view texte);

// Appends each non-empty piece of `relatif`, cut at '\' and '/', to `base`.
std::filesystem::path joindre_relatif(const std::filesystem::path& base, std::string_view relatif);
