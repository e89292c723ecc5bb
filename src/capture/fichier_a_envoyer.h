// One file of an element's send list: where to read it and where it goes in the migration folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct FichierAEnvoyer {
  std::filesystem::path chemin;  // the file to read
  std::string rel;               // '/'-separated relative path in the migration folder
  std::uint64_t taille = 0;
  double mtime = 0;  // Unix seconds
};
