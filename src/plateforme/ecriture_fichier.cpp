#include "plateforme/ecriture_fichier.h"

#include <system_error>
#include <vector>

void effacer_dossier_secret(const std::filesystem::path& dossier) {
  namespace fs = std::filesystem;
  std::error_code e;
  if (!fs::is_directory(fs::symlink_status(dossier, e))) return;
  std::vector<fs::path> fichiers;
  // The iterator does not enter links to folders: only this tree is read.
  for (auto it = fs::recursive_directory_iterator(dossier, e); !e && it != fs::recursive_directory_iterator();
       it.increment(e)) {
    std::error_code e2;
    if (fs::is_regular_file(it->symlink_status(e2))) fichiers.push_back(it->path());
  }
  for (const auto& f : fichiers) (void)effacer_fichier_secret(f);
  fs::remove_all(dossier, e);
}
