// What the system says of a file (lstat, fstatat), as the layer's record. Linux side only.
#pragma once

#include <sys/stat.h>

#include "plateforme/fichiers.h"

inline AttributsFichier attributs_de_stat(const struct stat& st) {
  AttributsFichier a;
  a.fichier = S_ISREG(st.st_mode);
  a.dossier = S_ISDIR(st.st_mode);
  a.lien = S_ISLNK(st.st_mode);
  a.taille = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  a.mtime = secondes_date_fichier(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return a;
}
