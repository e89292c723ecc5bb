// This computer and this program: random names, the computer's name, the data folder and interface.json.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

std::string hex_aleatoire(std::size_t n_octets);
std::string nom_machine();
std::filesystem::path dossier_donnees();
std::map<std::string, nlohmann::json> lire_interface();
