// A file's own metadata (links never followed) and setting its last-write time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// What a path's own metadata says. A link is examined itself, never its target. A device, pipe or
// socket has none of the three kinds set.
struct AttributsFichier {
  bool fichier = false;  // regular file
  bool dossier = false;  // folder that is not a link
  bool lien = false;     // symbolic link, junction or mount point
  std::uint64_t taille = 0;
  double mtime = 0;         // last-write time, Unix seconds with 100 ns precision; 0 before 1970
  bool cache = false;       // hidden attribute (always false on Linux)
  bool systeme = false;     // system attribute (always false on Linux)
  bool en_ligne = false;    // online-only cloud placeholder (always false on Linux)
};

// Absent when the path does not exist or its metadata cannot be read.
std::optional<AttributsFichier> attributs_fichier(const std::filesystem::path& chemin);

// Shortcuts on the same metadata; false when it cannot be read.
bool est_fichier_regulier(const std::filesystem::path& chemin);
bool est_dossier(const std::filesystem::path& chemin);
bool est_lien(const std::filesystem::path& chemin);

// A file time given as Unix seconds and nanoseconds, in seconds kept to 100 ns (as a Windows file time
// holds it); 0 before 1970.
double secondes_date_fichier(std::int64_t secondes, std::int64_t nanosecondes);

// Sets only the last-write time of an existing file (Unix seconds, nanoseconds rounded to the nearest).
// A time that is zero, negative, not finite or beyond the year 30828 does nothing; failures are ignored.
void fixer_date_ecriture(const std::filesystem::path& fichier, double secondes);

// What tells one file from every other on this computer, whatever the path it is reached by: the volume and
// the file's number on it (device and inode; on Windows the volume serial number and the file index).
struct IdentiteFichier {
  std::uint64_t volume = 0;
  std::uint64_t numero = 0;
  bool operator==(const IdentiteFichier&) const = default;
};

// The identity of the file a path leads to (a link is followed); absent when it cannot be read.
std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin);

// The path the system gives for the file or folder a path leads to, every link, junction, mount point and
// short name on the way resolved (on Windows behind "\\?\" with its drive letter); absent when the path
// cannot be opened or its final path cannot be had.
std::optional<std::filesystem::path> chemin_final_systeme(const std::filesystem::path& chemin);
