#include "plateforme/attributs.h"

#include <sys/stat.h>

std::optional<AttributsEntree> attributs_entree(const std::filesystem::path& chemin, bool suivre_liens) {
  struct stat st {};
  int r = suivre_liens ? ::stat(chemin.c_str(), &st) : ::lstat(chemin.c_str(), &st);
  if (r != 0) return std::nullopt;
  AttributsEntree a;
  if (S_ISREG(st.st_mode))
    a.genre = GenreEntree::Fichier;
  else if (S_ISDIR(st.st_mode))
    a.genre = GenreEntree::Dossier;
  else if (S_ISLNK(st.st_mode))
    a.genre = GenreEntree::Lien;
  else
    a.genre = GenreEntree::Autre;
  a.taille = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  if (st.st_mtim.tv_sec >= 0) {
    long centaines_ns = st.st_mtim.tv_nsec / 100;
    a.mtime = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(centaines_ns) * 100 / 1e9;
  }
  return a;
}
