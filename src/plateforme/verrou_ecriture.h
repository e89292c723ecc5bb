// A folder written by one run of the program at a time (a migration folder on a shared disk): the lock is
// the system's, so it goes with the run however the run ends, and another run is told, never made to wait.
#pragma once

#include <filesystem>
#include <string_view>

// Windows keeps the lock on a hidden file of this name in the folder, removed by the system when let go;
// Linux locks the folder itself and adds nothing to it.
inline constexpr std::string_view nom_fichier_verrou_ecriture = ".korvanet-en-cours";

class VerrouEcriture {
 public:
  VerrouEcriture() = default;
  VerrouEcriture(VerrouEcriture&& autre) noexcept;
  VerrouEcriture& operator=(VerrouEcriture&& autre) noexcept;
  VerrouEcriture(const VerrouEcriture&) = delete;
  VerrouEcriture& operator=(const VerrouEcriture&) = delete;
  ~VerrouEcriture();

  // False when no lock could be set (a file system without locks, a folder that cannot be opened):
  // nothing then tells another run, which is not refused either.
  bool tenu() const { return poignee_ != absente; }

 private:
  friend struct IssueVerrouEcriture verrouiller_ecriture(const std::filesystem::path& dossier);
  static constexpr long long absente = -1;
  long long poignee_ = absente;  // a descriptor on Linux, a HANDLE on Windows
};

struct IssueVerrouEcriture {
  // Another run holds the folder: nothing was set.
  bool pris_ailleurs = false;
  VerrouEcriture verrou;
};

// Locks the folder (it exists) for this run. Never waits.
IssueVerrouEcriture verrouiller_ecriture(const std::filesystem::path& dossier);
