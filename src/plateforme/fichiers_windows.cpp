#ifdef _WIN32

#include "plateforme/fichiers.h"

#include "plateforme/win32.h"

// Not written yet for Windows (reparse points never followed, times to 100 ns): nothing is read or set.
std::optional<AttributsFichier> attributs_fichier(const std::filesystem::path&) { return std::nullopt; }

void fixer_date_ecriture(const std::filesystem::path&, double) {}

std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin) {
  // No access to the content is asked: a file held open by another program still answers. A folder needs the
  // backup flag to be opened at all.
  Poignee h(CreateFileW(chemin.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valide()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION infos{};
  if (!GetFileInformationByHandle(h.get(), &infos)) return std::nullopt;
  return IdentiteFichier{infos.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(infos.nFileIndexHigh) << 32) | infos.nFileIndexLow};
}

#endif
