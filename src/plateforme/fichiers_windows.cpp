#ifdef _WIN32

#include "plateforme/fichiers.h"

#include <cmath>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/win32.h"

namespace {

// Latest time a Windows file time can hold (year 30828), in Unix seconds.
constexpr double secondes_max = 910692730085.0;

// Cloud placeholders whose content is not on the disk (values of the Windows SDK, missing from mingw-w64's).
constexpr DWORD rappel_a_l_ouverture = 0x00040000;  // FILE_ATTRIBUTE_RECALL_ON_OPEN
constexpr DWORD rappel_a_la_lecture = 0x00400000;   // FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS

}  // namespace

std::optional<AttributsFichier> attributs_fichier(const std::filesystem::path& chemin) {
  const std::wstring nom = chemin_systeme(chemin);
  // The name's own entry, never what a reparse point leads to; the search gives its reparse tag too.
  WIN32_FIND_DATAW entree{};
  HANDLE recherche = FindFirstFileExW(nom.c_str(), FindExInfoBasic, &entree, FindExSearchNameMatch, nullptr, 0);
  DWORD attributs = 0, etiquette = 0;
  std::uint64_t taille = 0;
  FILETIME ecriture{};
  if (recherche != INVALID_HANDLE_VALUE) {
    FindClose(recherche);
    attributs = entree.dwFileAttributes;
    etiquette = (attributs & FILE_ATTRIBUTE_REPARSE_POINT) ? entree.dwReserved0 : 0;
    taille = (static_cast<std::uint64_t>(entree.nFileSizeHigh) << 32) | entree.nFileSizeLow;
    ecriture = entree.ftLastWriteTime;
  } else {
    // A drive's root has no entry of its own.
    WIN32_FILE_ATTRIBUTE_DATA donnees{};
    if (!GetFileAttributesExW(nom.c_str(), GetFileExInfoStandard, &donnees)) return std::nullopt;
    attributs = donnees.dwFileAttributes;
    taille = (static_cast<std::uint64_t>(donnees.nFileSizeHigh) << 32) | donnees.nFileSizeLow;
    ecriture = donnees.ftLastWriteTime;
  }
  return attributs_windows(attributs, etiquette, taille, ecriture);
}

AttributsFichier attributs_windows(DWORD attributs, DWORD etiquette, std::uint64_t taille, const FILETIME& ecriture) {
  AttributsFichier a;
  // Links are symbolic links and junctions (mount points); other reparse points (cloud files,
  // deduplicated files) are the files or folders they stand for.
  a.lien = etiquette == IO_REPARSE_TAG_SYMLINK || etiquette == IO_REPARSE_TAG_MOUNT_POINT;
  a.dossier = !a.lien && (attributs & FILE_ATTRIBUTE_DIRECTORY) != 0;
  a.fichier = !a.lien && !a.dossier && (attributs & FILE_ATTRIBUTE_DEVICE) == 0;
  a.taille = a.fichier ? taille : 0;
  a.mtime = secondes_de_filetime(ecriture);
  a.cache = (attributs & FILE_ATTRIBUTE_HIDDEN) != 0;
  a.systeme = (attributs & FILE_ATTRIBUTE_SYSTEM) != 0;
  a.en_ligne = (attributs & (FILE_ATTRIBUTE_OFFLINE | rappel_a_l_ouverture | rappel_a_la_lecture)) != 0;
  return a;
}

namespace {

// Sets the last-write time of what the path names; a reparse point itself unless `suivre`.
void dater(const std::filesystem::path& chemin, double secondes, bool suivre) {
  if (!std::isfinite(secondes) || secondes <= 0 || secondes >= secondes_max) return;
  // 100 ns units since 1601, to the nearest (whole seconds apart: a double holds no more than 15 digits).
  const double entieres = std::floor(secondes);
  const auto unites = static_cast<std::uint64_t>(entieres) * 10000000ULL +
                      static_cast<std::uint64_t>(std::llround((secondes - entieres) * 1e7)) + 116444736000000000ULL;
  FILETIME ft{static_cast<DWORD>(unites & 0xFFFFFFFFu), static_cast<DWORD>(unites >> 32)};
  const DWORD drapeaux = FILE_FLAG_BACKUP_SEMANTICS | (suivre ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, drapeaux,
                        nullptr));
  if (h.valide()) SetFileTime(h.get(), nullptr, nullptr, &ft);
}

}  // namespace

void fixer_date_ecriture(const std::filesystem::path& fichier, double secondes) {
  // Links are followed, as opening the file would; the result is not reported.
  dater(fichier, secondes, true);
}

void fixer_date_ecriture_dans(const DossierOuvert& dossier, const NomNatif& nom, double secondes) {
  dater(dossier.chemin_de(nom), secondes, false);
}

std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin) {
  const auto infos = infos_fichier(chemin);
  if (!infos) return std::nullopt;
  return IdentiteFichier{infos->dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(infos->nFileIndexHigh) << 32) | infos->nFileIndexLow};
}

namespace {

// GetFinalPathNameByHandleW into a buffer grown until the path fits; absent with the call's error.
std::optional<std::wstring> chemin_final_poignee(HANDLE h, DWORD drapeaux, DWORD& erreur) {
  std::wstring tampon(512, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, tampon.data(), static_cast<DWORD>(tampon.size()), drapeaux);
    if (n == 0) {
      erreur = GetLastError();
      return std::nullopt;
    }
    if (n < tampon.size()) {
      tampon.resize(n);
      return tampon;
    }
    tampon.resize(n);  // the size asked for, its terminating NUL included
  }
}

// A volume's device form ("\Device\HarddiskVolume3\...") with the drive letter whose device begins it.
std::optional<std::wstring> avec_lettre_de_lecteur(const std::wstring& forme_nt) {
  const DWORD lecteurs = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if ((lecteurs & (1u << i)) == 0) continue;
    const wchar_t lecteur[3] = {static_cast<wchar_t>(L'A' + i), L':', L'\0'};
    wchar_t peripherique[260];
    if (QueryDosDeviceW(lecteur, peripherique, 260) == 0) continue;
    const std::wstring nom(peripherique);  // the first of the names, without its terminating NULs
    if (nom.empty() || forme_nt.rfind(nom, 0) != 0) continue;
    // The whole device name, not the start of a longer one (HarddiskVolume1 in HarddiskVolume12).
    if (forme_nt.size() > nom.size() && forme_nt[nom.size()] != L'\\') continue;
    return L"\\\\?\\" + std::wstring(lecteur) + forme_nt.substr(nom.size());
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> chemin_final_systeme(const std::filesystem::path& chemin) {
  if (chemin.native().find(L'\0') != std::wstring::npos) return std::nullopt;
  // No access asked: a folder opens (backup semantics) and the links on the way are followed.
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valide()) return std::nullopt;
  DWORD erreur = 0;
  if (auto final = chemin_final_poignee(h.get(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS, erreur))
    return std::filesystem::path(*final);
  // A volume without a drive-letter name: its device form, mapped back to a letter.
  if (erreur != ERROR_INVALID_FUNCTION) return std::nullopt;
  auto forme_nt = chemin_final_poignee(h.get(), FILE_NAME_NORMALIZED | VOLUME_NAME_NT, erreur);
  if (!forme_nt) return std::nullopt;
  auto final = avec_lettre_de_lecteur(*forme_nt);
  if (!final) return std::nullopt;
  return std::filesystem::path(*final);
}

#endif
