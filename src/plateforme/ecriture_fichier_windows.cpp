/*
 * Windows side of whole-file replacement and secret erasure. remplacer_fichier creates a randomly
 * named neighbour with CREATE_NEW, writes and flushes it, closes it, then has MoveFileExW put it
 * over the target; the temporary is deleted on any failure. effacer_fichier_secret reads the
 * name's attributes first. A plain folder is refused and a read-only flag is cleared. A file that
 * is not a link is zero-filled in 64 KiB blocks and flushed. The name is then deleted, a link to a
 * folder with RemoveDirectoryW.
 */
#ifdef _WIN32

#include "plateforme/ecriture_fichier.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "plateforme/aleatoire.h"
#include "plateforme/systeme.h"
#include "plateforme/win32.h"
#include "socle/utf8.h"

namespace {

// Writes everything; the system's error code, or 0.
DWORD ecrire_tout(HANDLE h, const char* octets, std::size_t taille) {
  std::size_t fait = 0;
  while (fait < taille) {
    // WriteFile takes a DWORD count; asking at most 1 MiB per call keeps each request within it,
    // whatever the size_t total.
    const DWORD demande = static_cast<DWORD>(std::min<std::size_t>(taille - fait, 1u << 20));
    DWORD n = 0;
    if (!WriteFile(h, octets + fait, demande, &n, nullptr)) return GetLastError();
    // A zero-byte write would never advance, so it counts as a failure.
    if (n == 0) return ERROR_WRITE_FAULT;
    fait += n;
  }
  return 0;
}

Erreur echec_fichier(std::string_view modele, const std::filesystem::path& chemin, DWORD code) {
  return Erreur{fmt::format(fmt::runtime(modele), texte_chemin(chemin), erreur_systeme(static_cast<int>(code)))};
}

// A name of its own beside the file: "." + its name + "." + 12 random hexadecimal digits.
std::filesystem::path nom_a_cote(const std::filesystem::path& chemin) {
  std::array<unsigned char, 6> octets{};
  // Six random bytes give twelve hex digits, each byte written high nibble first: 0x3f gives "3f".
  octets_aleatoires_ou_arret(octets);
  std::wstring suffixe;
  for (unsigned char o : octets) {
    constexpr wchar_t chiffres[] = L"0123456789abcdef";
    suffixe += chiffres[o >> 4];
    suffixe += chiffres[o & 15];
  }
  return chemin.parent_path() / (L"." + chemin.filename().native() + L"." + suffixe);
}

}  // namespace

Resultat<void> remplacer_fichier(const std::filesystem::path& chemin, std::string_view contenu) {
  const std::wstring temporaire = chemin_systeme(nom_a_cote(chemin));
  // CREATE_NEW fails if the random name already exists, and share mode 0 keeps others out while
  // the file is written.
  Poignee h(CreateFileW(temporaire.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valide()) return echec_fichier("Écriture impossible ({}) : {}", chemin, GetLastError());
  DWORD code = ecrire_tout(h.get(), contenu.data(), contenu.size());
  if (code == 0 && !FlushFileBuffers(h.get())) code = GetLastError();
  // The handle is closed before the move: an open handle without sharing would make MoveFileExW
  // fail. A failed close is kept as the error.
  if (!CloseHandle(h.lacher()) && code == 0) code = GetLastError();
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
  if (code == 0 && !MoveFileExW(temporaire.c_str(), chemin_systeme(chemin).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    code = GetLastError();
  if (code != 0) {
    DeleteFileW(temporaire.c_str());
    return echec_fichier("Écriture impossible ({}) : {}", chemin, code);
  }
  return succes();
}

Resultat<void> effacer_fichier_secret(const std::filesystem::path& chemin) {
  const std::wstring nom = chemin_systeme(chemin);
  const DWORD attributs = GetFileAttributesW(nom.c_str());
  if (attributs == INVALID_FILE_ATTRIBUTES)
    return echec_fichier("Effacement impossible ({}) : {}", chemin, GetLastError());
  // A folder is no file (a link to one is).
  if ((attributs & FILE_ATTRIBUTE_DIRECTORY) && !(attributs & FILE_ATTRIBUTE_REPARSE_POINT))
    return echec_fichier("Effacement impossible ({}) : {}", chemin, ERROR_DIRECTORY);
  // A read-only flag would make both the open for writing and DeleteFileW fail. It is cleared
  // first; if clearing fails, that shows up in those later calls.
  if (attributs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(nom.c_str(), attributs & ~FILE_ATTRIBUTE_READONLY);
  DWORD code = 0;
  // A reparse point (a link) is removed without touching what it names.
  if (!(attributs & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens the name itself, should it have become a link since its
    // attributes were read.
    Poignee h(CreateFileW(nom.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER taille{};
    if (!h.valide() || !GetFileSizeEx(h.get(), &taille)) {
      code = GetLastError();
    } else {
      static const std::array<char, 64 * 1024> zeros{};
      auto reste = static_cast<std::uint64_t>(taille.QuadPart);
      while (reste > 0 && code == 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(reste, zeros.size()));
        code = ecrire_tout(h.get(), zeros.data(), n);
        reste -= n;
      }
      if (code == 0 && !FlushFileBuffers(h.get())) code = GetLastError();
    }
  }
  // A link to a folder carries the directory attribute and is removed as a folder, without the
  // folder it names being entered.
  const BOOL retire = (attributs & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(nom.c_str()) : DeleteFileW(nom.c_str());
  // Deletion is tried even after a failed zero-fill. A failure to delete is reported first, and
  // the zero-fill's error only once the name is gone.
  if (!retire) return echec_fichier("Effacement impossible ({}) : {}", chemin, GetLastError());
  if (code != 0) return echec_fichier("Effacement impossible ({}) : {}", chemin, code);
  return succes();
}

#endif
