// Windows side of the file metadata service: the identity of a file.
#ifdef _WIN32

#include <windows.h>

#include "plateforme/fichiers.h"

std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin) {
  // No access to the content is asked: a file held open by another program still answers. A folder needs the
  // backup flag to be opened at all.
  HANDLE h = CreateFileW(chemin.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION infos{};
  const BOOL lu = GetFileInformationByHandle(h, &infos);
  CloseHandle(h);
  if (!lu) return std::nullopt;
  return IdentiteFichier{infos.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(infos.nFileIndexHigh) << 32) | infos.nFileIndexLow};
}

#endif
