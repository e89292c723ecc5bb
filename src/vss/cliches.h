// Shadow copies of volumes: a file that another program holds open is read through a snapshot of its
// volume, made at most once per volume and per capture and deleted when the capture ends.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "capture/destination.h"
#include "capture/fichier_a_envoyer.h"
#include "commun/progression.h"

inline constexpr std::string_view texte_fichier_ouvert =
    "fichier ouvert par un programme (fermez-le, ou cochez la copie par cliché)";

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

// Reads the file through a shadow copy of its volume and hands it to the destination; `Source` with
// `texte_fichier_ouvert` whenever that is not possible.
ResultatEnvoi copie_par_cliche(const FichierAEnvoyer& fichier, Progression& progression, CacheCliches& cache,
                               DestinationCapture& destination);
// Deletes every shadow copy of the cache (the outcome is not examined) and empties it.
void supprimer_cliche(CacheCliches& cache);
// Volumes of the cache that hold a shadow copy.
std::uint64_t nombre_cliches(const CacheCliches& cache);

// The two scripts and the reading of the creation's answer "OK|id|device".
std::string script_creation_cliche(std::string_view volume);
std::string script_suppression_cliche(std::string_view id);
std::optional<Cliche> lire_reponse_cliche(std::string_view sortie);
// The volume of an absolute path ("C:"), after removing a leading \\?\; absent without a drive letter.
std::optional<std::string> volume_du_chemin(std::string_view chemin);
