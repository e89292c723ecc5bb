#include "plateforme/fichiers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>

namespace {

// Latest time a Windows file time can hold (year 30828), in Unix seconds.
constexpr double secondes_max = 910692730085.0;

}  // namespace

std::optional<AttributsFichier> attributs_fichier(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::lstat(chemin.c_str(), &st) != 0) return std::nullopt;
  AttributsFichier a;
  a.fichier = S_ISREG(st.st_mode);
  a.dossier = S_ISDIR(st.st_mode);
  a.lien = S_ISLNK(st.st_mode);
  a.taille = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  a.mtime = secondes_date_fichier(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return a;
}

std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  return IdentiteFichier{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void fixer_date_ecriture(const std::filesystem::path& fichier, double secondes) {
  if (!std::isfinite(secondes) || secondes <= 0 || secondes >= secondes_max) return;
  double entieres = std::floor(secondes);
  auto s = static_cast<std::int64_t>(entieres);
  auto ns = static_cast<std::int64_t>(std::llround((secondes - entieres) * 1e9));
  if (ns >= 1000000000) {
    s += 1;
    ns -= 1000000000;
  }
  struct timespec temps[2];
  temps[0].tv_sec = 0;
  temps[0].tv_nsec = UTIME_OMIT;
  temps[1].tv_sec = static_cast<time_t>(s);
  temps[1].tv_nsec = static_cast<long>(ns);
  // Links are followed, as opening the file would; the result is not reported.
  (void)::utimensat(AT_FDCWD, fichier.c_str(), temps, 0);
}
