// One file of an element's send list: where to read it and where it goes in the migration folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "plateforme/dossier_ouvert.h"

struct FichierAEnvoyer {
  std::filesystem::path chemin;  // the file to read, unless it is `nom` in a listed folder
  std::string rel;               // '/'-separated relative path in the migration folder
  std::uint64_t taille = 0;
  double mtime = 0;  // Unix seconds
  // A file found by the listing of a folder: the folder's number in the element's list of folders,
  // and the file's name there.
  static constexpr std::uint32_t hors_dossier = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t dossier = hors_dossier;
  NomNatif nom{};
};
