// What the Windows categories' tests of both systems and those of Linux alone share.
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "nettoyeur/categories_windows.h"
#include "support/support.h"

namespace kvt_test {

// An environment whose Windows folders all lie in a fixture tree.
struct EnvironnementWindows {
  DossierTemporaire d;
  VariableTemporaire local{"LOCALAPPDATA", (d / "Local").string()};
  VariableTemporaire itinerant{"APPDATA", (d / "Roaming").string()};
  VariableTemporaire system_root{"SystemRoot", (d / "Windows").string()};
  VariableTemporaire program_data{"ProgramData", (d / "ProgramData").string()};
  VariableTemporaire lecteur{"SystemDrive", (d / "C").string()};
  VariableTemporaire temp{"TEMP", std::nullopt};
  EnvironnementWindows() {
    for (auto* s : {"Local", "Roaming", "Windows", "ProgramData", "C"}) std::filesystem::create_directories(d / s);
  }
};

inline const CategorieNettoyage& par_id(const std::vector<CategorieNettoyage>& cats, const std::string& id) {
  auto it = std::find_if(cats.begin(), cats.end(), [&](auto& c) { return c.id == id; });
  if (it == cats.end()) throw std::runtime_error("catégorie absente : " + id);
  return *it;
}

inline std::vector<std::string> cibles(const CategorieNettoyage& c, const std::filesystem::path& base) {
  std::vector<std::string> r;
  for (auto& e : c.emplacements) {
    if (auto* d = std::get_if<EmplacementDossier>(&e))
      r.push_back("D:" + d->chemin.lexically_relative(base).generic_string() + (d->motif ? "|" + *d->motif : "") +
                  (d->age_min ? "|" + std::to_string(d->age_min) : ""));
    if (auto* f = std::get_if<EmplacementFichier>(&e))
      r.push_back("F:" + f->chemin.lexically_relative(base).generic_string());
  }
  return r;
}

}  // namespace kvt_test
