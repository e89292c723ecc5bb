// What the selection's tests of both systems and those of Linux alone share.
#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "nettoyeur/selection.h"

namespace kvt_test {

inline void vieillir(const std::filesystem::path& p, std::chrono::hours age) {
  std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() - age);
}

inline std::set<std::string> noms(const std::vector<FichierSelectionne>& fichiers, const std::filesystem::path& base) {
  std::set<std::string> r;
  for (auto& f : fichiers) r.insert(std::filesystem::relative(f.chemin, base).generic_string());
  return r;
}

}  // namespace kvt_test
