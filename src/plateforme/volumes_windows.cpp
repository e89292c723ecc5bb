/*
 * Answers the free-space query and the drive list from Win32. Free space comes from
 * GetDiskFreeSpaceExW. Drives come from the GetLogicalDrives bit mask, with each letter's root
 * typed by GetDriveTypeW, in letter order.
 */
#ifdef _WIN32

#include "plateforme/volumes.h"

#include "plateforme/win32.h"

#include <fmt/format.h>

#include "plateforme/interne.h"
#include "plateforme/systeme.h"

Resultat<std::uint64_t> espace_libre_systeme(const std::filesystem::path& chemin) {
  ULARGE_INTEGER libre{};
  // Only the first output is asked for: the bytes the calling user may use.
  if (!GetDiskFreeSpaceExW(chemin.c_str(), &libre, nullptr, nullptr))
    return Erreur{fmt::format("Espace libre illisible ({}) : {}", texte_chemin(chemin), texte_derniere_erreur())};
  return static_cast<std::uint64_t>(libre.QuadPart);
}

std::vector<Lecteur> lecteurs_systeme() {
  std::vector<Lecteur> lecteurs;
  const DWORD presents = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 is A and bit 25 is Z; for example, a mask of 0b101 gives A: then C:.
    if ((presents & (1u << i)) == 0) continue;
    Lecteur l;
    l.lettre = static_cast<char>('A' + i);
    const std::wstring racine{static_cast<wchar_t>(L'A' + i), L':', L'\\'};
    l.racine = std::filesystem::path(racine);
    switch (GetDriveTypeW(racine.c_str())) {
      case DRIVE_NO_ROOT_DIR: l.type = TypeLecteur::SansRacine; break;
      case DRIVE_REMOVABLE: l.type = TypeLecteur::Amovible; break;
      case DRIVE_FIXED: l.type = TypeLecteur::Fixe; break;
      case DRIVE_REMOTE: l.type = TypeLecteur::Reseau; break;
      case DRIVE_CDROM: l.type = TypeLecteur::Cdrom; break;
      case DRIVE_RAMDISK: l.type = TypeLecteur::Ram; break;
      // Any answer not listed above, DRIVE_UNKNOWN among them.
      default: l.type = TypeLecteur::Inconnu; break;
    }
    lecteurs.push_back(std::move(l));
  }
  return lecteurs;
}

#endif
