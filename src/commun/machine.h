// This computer and this program: random names, the computer's name, the data folder and interface.json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

std::string hex_aleatoire(std::size_t n_octets);
std::string nom_machine();
// "KorvanetMigration" in the user's configuration folder (plateforme/dossier_configuration.h); absent when
// the system names none. Never created here: the writer of a file of the folder creates it.
std::optional<std::filesystem::path> dossier_donnees();
inline constexpr const char* nom_fichier_interface = "interface.json";
// interface.json holds a few short settings: a larger file is refused.
inline constexpr std::uint64_t taille_max_interface = 16 * 1024;
// The top-level object of interface.json; an empty map when the file is missing, unreadable or not an
// object. It is read as outside input: a link, a pipe or a device, or a file over taille_max_interface, is
// refused without waiting and reads as missing.
std::map<std::string, nlohmann::json> lire_interface();
