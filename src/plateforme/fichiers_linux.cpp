#include "plateforme/fichiers.h"

#include "plateforme/attributs_stat_linux.h"
#include "plateforme/dossier_ouvert.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Latest time a Windows file time can hold (year 30828), in Unix seconds.
constexpr double secondes_max = 910692730085.0;

}  // namespace

std::optional<AttributsFichier> attributs_fichier(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::lstat(chemin.c_str(), &st) != 0) return std::nullopt;
  return attributs_de_stat(st);
}

std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin) {
  struct stat st {};
  if (::stat(chemin.c_str(), &st) != 0) return std::nullopt;
  return IdentiteFichier{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<std::filesystem::path> chemin_final_systeme(const std::filesystem::path& chemin) {
  if (chemin.native().find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> final(::realpath(chemin.c_str(), nullptr), &std::free);
  if (!final) return std::nullopt;
  return std::filesystem::path(final.get());
}

namespace {

// utimensat relative to `dossier` (AT_FDCWD for a path): the last-write time, with the access time as it is
// (`acces_garde`) or now. Both go together: a file system on libfuse 2 (exfat-fuse, fusefat) ignores a
// last-write time that comes alone, and says nothing.
void dater(int dossier, const char* nom, double secondes, int drapeaux, bool acces_garde) {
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
  temps[0].tv_nsec = UTIME_NOW;
  struct stat etat {};
  if (acces_garde && ::fstatat(dossier, nom, &etat, drapeaux) == 0) temps[0] = etat.st_atim;
  temps[1].tv_sec = static_cast<time_t>(s);
  temps[1].tv_nsec = static_cast<long>(ns);
  (void)::utimensat(dossier, nom, temps, drapeaux);
}

}  // namespace

void fixer_date_ecriture(const std::filesystem::path& fichier, double secondes) {
  // Links are followed, as opening the file would; the result is not reported.
  dater(AT_FDCWD, fichier.c_str(), secondes, 0, true);
}

void fixer_date_ecriture_dans(const DossierOuvert& dossier, const NomNatif& nom, double secondes) {
  // The files dated in a folder are those just written: read a moment ago at the most.
  dater(static_cast<int>(dossier.poignee()), nom.c_str(), secondes, AT_SYMLINK_NOFOLLOW, false);
}
