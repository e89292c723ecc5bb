// The user's configuration folder, where the program keeps its data folder: XDG_CONFIG_HOME (else
// ~/.config) on Linux, APPDATA (else USERPROFILE, else ".") on Windows. Nothing is created here.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Absent when the system names none (Linux without XDG_CONFIG_HOME, HOME or a home in the user database).
std::optional<std::filesystem::path> dossier_configuration_utilisateur();

// The rule itself, over an environment lookup and the home of the user database (Linux), for both systems.
std::optional<std::filesystem::path> choisir_dossier_configuration(
    bool linux, const std::function<std::optional<std::string>(std::string_view)>& variable,
    const std::optional<std::filesystem::path>& maison_utilisateur);
