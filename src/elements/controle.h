// controle.json: the BLAKE3 digest (lower-case hexadecimal) of every file a capture copied, keyed by
// its '/'-separated relative path in the migration folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "socle/resultat.h"

inline constexpr const char* nom_fichier_controle = "controle.json";
// About 180 bytes a file: room for millions of files, never a whole disk read into memory.
inline constexpr std::uint64_t taille_max_controle = 1ull << 30;

// Keys in ascending byte order, as the file lists them. The keys are outside input: texts only.
using Controle = std::map<std::string, std::string>;

// Pretty JSON text of the map (two-space indent); fails only with the JSON writer's text.
Resultat<std::string> ecrire_controle(const Controle& controle);
// Absent when folder/controle.json cannot be read or is not one JSON object whose values are all
// strings, or when its entries would take more than three times its size (and 16 MiB); a key given twice
// keeps its last value. Callers take an absent map as an empty one.
std::optional<Controle> lire_controle(const std::filesystem::path& dossier);
