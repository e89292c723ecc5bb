// Shadow copies of volumes: a file that another program holds open is read through a snapshot of its
// volume, made at most once per volume and per capture and deleted when the capture ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct Cliche {
  std::string id;
  std::string peripherique;  // \\?\GLOBALROOT\Device\HarddiskVolumeShadowCopy3
};

// Owned by one capture job. A volume ("C:") mapped to nothing had no shadow copy made and is not tried
// again. Every shadow copy still recorded is deleted when the cache goes away.
struct CacheCliches {
  bool avec_cliches = false;
  std::map<std::string, std::optional<Cliche>> volumes;

  explicit CacheCliches(bool avec) : avec_cliches(avec) {}
  CacheCliches(const CacheCliches&) = delete;
  CacheCliches& operator=(const CacheCliches&) = delete;
  ~CacheCliches();
};

// The file's path inside a shadow copy of its volume, the copy made on the volume's first need; absent
// when the cache has shadow copies off, the path names no drive, or no shadow copy could be made.
std::optional<std::filesystem::path> chemin_par_cliche(const std::filesystem::path& chemin, CacheCliches& cache);
// Deletes every shadow copy of the cache (the outcome is not examined) and empties it.
void supprimer_cliche(CacheCliches& cache);
// Deletes every shadow copy that a capture made and has not deleted yet, those being made at that moment
// once made, and waits for those a capture is deleting: the program's way out while a capture still runs.
// That capture deletes none of them again.
void supprimer_cliches_restants();
// Volumes of the cache that hold a shadow copy.
std::uint64_t nombre_cliches(const CacheCliches& cache);

// The two scripts and the reading of the creation's answer "OK|id|device".
std::string script_creation_cliche(std::string_view volume);
std::string script_suppression_cliche(std::string_view id);
std::optional<Cliche> lire_reponse_cliche(std::string_view sortie);
// The volume of an absolute path ("C:"), after removing a leading \\?\; absent without a drive letter.
std::optional<std::string> volume_du_chemin(std::string_view chemin);
