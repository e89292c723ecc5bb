// Bytes of a secret file (a Wi-Fi profile with its key, exported site passwords) read whole, and
// overwritten with zeros as soon as they are no longer needed; no copy is left in freed memory.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "plateforme/flux_fichier.h"

struct OctetsSecrets {
  std::vector<unsigned char> octets;
  OctetsSecrets() = default;
  OctetsSecrets(const OctetsSecrets&) = delete;
  OctetsSecrets& operator=(const OctetsSecrets&) = delete;
  ~OctetsSecrets() { effacer(); }
  void effacer();
};

// Reads the whole file into `sortie`; the system failure when it cannot be opened or read.
std::optional<ErreurSysteme> lire_secret(const std::filesystem::path& chemin, OctetsSecrets& sortie);
