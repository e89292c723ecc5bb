// Metadata of one file system entry in one query: kind, size, last-write time and the Windows
// attributes the listings look at (hidden, system, online-only placeholder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

enum class GenreEntree {
  Fichier,  // regular file
  Dossier,
  Lien,     // symbolic link, junction or other reparse point
  Autre,    // FIFO, socket, device
};

struct AttributsEntree {
  GenreEntree genre = GenreEntree::Autre;
  std::uint64_t taille = 0;
  // Last-write time in Unix seconds, 100-nanosecond precision; 0 before 1970.
  double mtime = 0;
  bool cache = false;
  bool systeme = false;
  // Online-only cloud placeholder (offline or recall attributes).
  bool en_ligne = false;
};

// `suivre_liens` false examines a link itself. Absent when the metadata cannot be read.
std::optional<AttributsEntree> attributs_entree(const std::filesystem::path& chemin, bool suivre_liens);
