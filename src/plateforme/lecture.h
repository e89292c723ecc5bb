// Reading a small file of the program's own (manifest, checksums, settings files) whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The file's bytes; absent when it is missing, is a folder or cannot be read.
std::optional<std::string> lire_fichier_entier(const std::filesystem::path& chemin);
