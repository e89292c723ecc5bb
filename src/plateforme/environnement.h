// Process environment and identity: variables, temporary folder, process id, host name file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Value of an environment variable; absent when unset (an empty value is present and empty).
std::optional<std::string> variable_environnement(std::string_view nom);
// The system's temporary folder (TMPDIR, else /tmp on Linux; GetTempPath on Windows).
std::filesystem::path dossier_temporaire();
unsigned long identifiant_processus();
// Content of a small system text file (/etc/hostname, /etc/os-release...); absent when unreadable.
std::optional<std::string> lire_fichier_systeme(const std::filesystem::path& chemin);
