// Folder walking and deletion on Windows: each entry is opened relative to its open folder's handle
// (NtCreateFile with a root directory), always as itself (FILE_OPEN_REPARSE_POINT), so that a symbolic link
// or a junction is examined or removed itself and never crossed; removal by handle (delete disposition).
#ifdef _WIN32

#include "plateforme/suppression.h"

#include "plateforme/win32.h"

#include <winternl.h>

#include <cstddef>
#include <cwctype>
#include <utility>
#include <vector>

#include "plateforme/systeme.h"

namespace fs = std::filesystem;

namespace {

constexpr NTSTATUS statut_suppression_en_attente = static_cast<NTSTATUS>(0xC0000056L);  // STATUS_DELETE_PENDING
// FileDispositionInfoEx (Windows 10 1607 and later); the headers declare it for later versions only.
constexpr auto disposition_etendue = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr ULONG partage_complet = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handle_de(const DossierOuvert& dossier) { return reinterpret_cast<HANDLE>(dossier.poignee()); }

IssueEntree issue_code(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return {EchecEntree::Absent, static_cast<int>(code)};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {EchecEntree::EnUtilisation, static_cast<int>(code)};
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return {EchecEntree::Lien, static_cast<int>(code)};
    default:
      return {EchecEntree::Autre, static_cast<int>(code)};
  }
}

IssueEntree issue_derniere_erreur() { return issue_code(GetLastError()); }

IssueEntree issue_statut(NTSTATUS statut) {
  // An entry already being deleted is as good as gone.
  if (statut == statut_suppression_en_attente) return {EchecEntree::Absent, ERROR_FILE_NOT_FOUND};
  return issue_code(RtlNtStatusToDosError(statut));
}

// A name of an entry right inside a folder: not empty, not "." or "..", no separator, no stream (':').
bool nom_simple(const std::wstring& nom) {
  return !nom.empty() && nom != L"." && nom != L".." && nom.find_first_of(L"\\/:") == std::wstring::npos;
}

// A link is any reparse point that stands for another name (symbolic link, junction, mount point); other
// reparse points (cloud files, deduplicated files) are the files or folders they hold.
bool est_lien(DWORD attributs, DWORD etiquette) {
  return (attributs & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(etiquette);
}

TypeEntree type_de(DWORD attributs, DWORD etiquette) {
  if (est_lien(attributs, etiquette)) return TypeEntree::Lien;
  if (attributs & FILE_ATTRIBUTE_DIRECTORY) return TypeEntree::Dossier;
  if (attributs & FILE_ATTRIBUTE_DEVICE) return TypeEntree::Autre;
  return TypeEntree::Fichier;
}

std::int64_t secondes_unix(std::int64_t unites_1601) {
  // 100 ns units since 1601 as whole seconds since 1970, rounded down.
  const std::int64_t t = unites_1601 - 116444736000000000LL;
  return t >= 0 ? t / 10000000 : -((-t + 9999999) / 10000000);
}

std::int64_t secondes_de(const FILETIME& ft) {
  const std::uint64_t unites = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return secondes_unix(static_cast<std::int64_t>(unites));
}

// Opens the entry `nom` of the folder itself (a reparse point is never followed).
NTSTATUS ouvrir_dans(HANDLE dossier, const std::wstring& nom, ACCESS_MASK acces, ULONG options, Poignee& sortie) {
  UNICODE_STRING u;
  u.Buffer = const_cast<PWSTR>(nom.c_str());
  u.Length = static_cast<USHORT>(nom.size() * sizeof(wchar_t));
  u.MaximumLength = u.Length;
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, &u, OBJ_CASE_INSENSITIVE, dossier, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS statut =
      NtCreateFile(&h, acces | SYNCHRONIZE, &oa, &io, nullptr, 0, partage_complet, FILE_OPEN,
                   options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT,
                   nullptr, 0);
  if (NT_SUCCESS(statut)) sortie = Poignee(h);
  return statut;
}

std::optional<FILE_ATTRIBUTE_TAG_INFO> etiquette_de(HANDLE h) {
  FILE_ATTRIBUTE_TAG_INFO infos{};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &infos, sizeof infos)) return std::nullopt;
  if (!(infos.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) infos.ReparseTag = 0;
  return infos;
}

// True when the open folder is the root of its volume (its name on the volume is "\").
bool est_racine(HANDLE h) {
  alignas(FILE_NAME_INFO) unsigned char tampon[sizeof(FILE_NAME_INFO) + 4 * sizeof(wchar_t)];
  auto* infos = reinterpret_cast<FILE_NAME_INFO*>(tampon);
  // A longer name does not fit: only the root's "\" does.
  if (!GetFileInformationByHandleEx(h, FileNameInfo, infos, sizeof tampon)) return false;
  return infos->FileNameLength == sizeof(wchar_t) && infos->FileName[0] == L'\\';
}

std::optional<InfosEntree> infos_poignee(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION b{};
  if (!GetFileInformationByHandle(h, &b)) return std::nullopt;
  auto etiquette = etiquette_de(h);
  InfosEntree infos;
  infos.type = type_de(b.dwFileAttributes, etiquette ? etiquette->ReparseTag : 0);
  infos.taille = infos.type == TypeEntree::Fichier
                     ? (static_cast<std::uint64_t>(b.nFileSizeHigh) << 32) | b.nFileSizeLow
                     : 0;
  infos.ecriture = secondes_de(b.ftLastWriteTime);
  if (b.ftCreationTime.dwHighDateTime != 0 || b.ftCreationTime.dwLowDateTime != 0)
    infos.creation = secondes_de(b.ftCreationTime);
  infos.volume = b.dwVolumeSerialNumber;
  infos.identite = (static_cast<std::uint64_t>(b.nFileIndexHigh) << 32) | b.nFileIndexLow;
  infos.racine_montage = infos.type == TypeEntree::Dossier && est_racine(h);
  return infos;
}

Resultat<DossierOuvert> refus(IssueEntree* issue, IssueEntree i) {
  if (issue) *issue = i;
  return Erreur{erreur_systeme(i.code)};
}

// Checks that an opened entry is a folder and not a link, then hands it over.
Resultat<DossierOuvert> dossier_de(Poignee h, fs::path chemin, IssueEntree* issue) {
  auto etiquette = etiquette_de(h.get());
  if (!etiquette) return refus(issue, issue_derniere_erreur());
  if (est_lien(etiquette->FileAttributes, etiquette->ReparseTag))
    return refus(issue, {EchecEntree::Lien, ERROR_CANT_RESOLVE_FILENAME});
  if (!(etiquette->FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return refus(issue, {EchecEntree::Lien, ERROR_DIRECTORY});
  if (issue) *issue = {};
  return DossierOuvert(reinterpret_cast<std::intptr_t>(h.lacher()), std::move(chemin));
}

constexpr ACCESS_MASK acces_dossier = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE;

// Removes the entry `nom` of the folder: a folder when `dossier_attendu`, else a file or a link itself.
IssueEntree supprimer_dans(const DossierOuvert& dossier, const std::string& nom, bool dossier_attendu) {
  const std::wstring large = texte_large(nom);
  if (!nom_simple(large)) return {EchecEntree::Autre, ERROR_INVALID_NAME};
  Poignee h;
  const NTSTATUS statut = ouvrir_dans(handle_de(dossier), large, DELETE | FILE_READ_ATTRIBUTES, 0, h);
  if (!NT_SUCCESS(statut)) return issue_statut(statut);
  auto etiquette = etiquette_de(h.get());
  if (!etiquette) return issue_derniere_erreur();
  const bool lien = est_lien(etiquette->FileAttributes, etiquette->ReparseTag);
  const bool est_dossier = !lien && (etiquette->FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  if (dossier_attendu && !est_dossier) return {EchecEntree::Lien, ERROR_DIRECTORY};
  if (!dossier_attendu && est_dossier) return {EchecEntree::Autre, ERROR_ACCESS_DENIED};
  // The name goes at once where the system allows it (POSIX semantics), else when the last handle closes.
  FILE_DISPOSITION_INFO_EX ex{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  if (SetFileInformationByHandle(h.get(), disposition_etendue, &ex, sizeof ex)) return {};
  const DWORD code = GetLastError();
  if (code != ERROR_INVALID_PARAMETER && code != ERROR_NOT_SUPPORTED && code != ERROR_INVALID_FUNCTION)
    return issue_code(code);
  FILE_DISPOSITION_INFO simple{TRUE};
  if (!SetFileInformationByHandle(h.get(), FileDispositionInfo, &simple, sizeof simple)) return issue_derniere_erreur();
  return {};
}

}  // namespace

Resultat<DossierOuvert> ouvrir_dossier_sans_lien(const fs::path& chemin, IssueEntree* issue) {
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), acces_dossier, partage_complet, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valide()) return refus(issue, issue_derniere_erreur());
  return dossier_de(std::move(h), chemin, issue);
}

Resultat<DossierOuvert> ouvrir_dossier_liens_suivis(const fs::path& chemin, IssueEntree* issue) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT a link or junction is crossed: the handle is its target's.
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), acces_dossier, partage_complet, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valide()) return refus(issue, issue_derniere_erreur());
  return dossier_de(std::move(h), chemin, issue);
}

Resultat<DossierOuvert> ouvrir_sous_dossier(const DossierOuvert& parent, const std::string& nom, IssueEntree* issue) {
  const std::wstring large = texte_large(nom);
  if (!nom_simple(large)) return refus(issue, {EchecEntree::Autre, ERROR_INVALID_NAME});
  Poignee h;
  const NTSTATUS statut = ouvrir_dans(handle_de(parent), large, acces_dossier, FILE_DIRECTORY_FILE, h);
  if (!NT_SUCCESS(statut)) return refus(issue, issue_statut(statut));
  return dossier_de(std::move(h), parent.chemin() / large, issue);
}

std::optional<InfosEntree> infos_dossier_ouvert(const DossierOuvert& dossier) {
  if (!dossier.valide()) return std::nullopt;
  return infos_poignee(handle_de(dossier));
}

std::optional<InfosEntree> infos_entree(const DossierOuvert& dossier, const std::string& nom) {
  const std::wstring large = texte_large(nom);
  if (!nom_simple(large)) return std::nullopt;
  // Reading the attributes alone is allowed even on a file another program holds without sharing.
  Poignee h;
  if (!NT_SUCCESS(ouvrir_dans(handle_de(dossier), large, FILE_READ_ATTRIBUTES, 0, h))) return std::nullopt;
  return infos_poignee(h.get());
}

std::optional<std::vector<EntreeDossier>> lister_dossier(const DossierOuvert& dossier) {
  if (!dossier.valide()) return std::nullopt;
  HANDLE h = handle_de(dossier);
  auto haut = infos_poignee(h);
  if (!haut) return std::nullopt;
  std::vector<EntreeDossier> entrees;
  // The listing starts over on the folder's handle, whatever an earlier listing left.
  std::vector<std::byte> tampon(64 * 1024);
  FILE_INFO_BY_HANDLE_CLASS classe = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(h, classe, tampon.data(), static_cast<DWORD>(tampon.size()))) {
      const DWORD code = GetLastError();
      // A drive's root that holds nothing has not even "." and "..".
      if (code == ERROR_NO_MORE_FILES || (code == ERROR_FILE_NOT_FOUND && classe != FileIdBothDirectoryInfo)) break;
      return std::nullopt;
    }
    classe = FileIdBothDirectoryInfo;
    std::size_t position = 0;
    for (;;) {
      const auto* d = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(tampon.data() + position);
      const std::wstring_view nom(d->FileName, d->FileNameLength / sizeof(wchar_t));
      if (nom != L"." && nom != L"..") {
        // For a reparse point the EA size field holds its tag.
        const DWORD etiquette = (d->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? d->EaSize : 0;
        InfosEntree infos;
        infos.type = type_de(d->FileAttributes, etiquette);
        infos.taille = infos.type == TypeEntree::Fichier ? static_cast<std::uint64_t>(d->EndOfFile.QuadPart) : 0;
        infos.ecriture = secondes_unix(d->LastWriteTime.QuadPart);
        if (d->CreationTime.QuadPart != 0) infos.creation = secondes_unix(d->CreationTime.QuadPart);
        infos.volume = haut->volume;
        infos.identite = static_cast<std::uint64_t>(d->FileId.QuadPart);
        entrees.push_back({texte_etroit(nom), infos});
      }
      if (d->NextEntryOffset == 0) break;
      position += d->NextEntryOffset;
    }
  }
  return entrees;
}

IssueEntree supprimer_fichier_dans(const DossierOuvert& dossier, const std::string& nom) {
  return supprimer_dans(dossier, nom, false);
}

IssueEntree supprimer_dossier_vide_dans(const DossierOuvert& dossier, const std::string& nom) {
  return supprimer_dans(dossier, nom, true);
}

IssueEntree retirer_lecture_seule_dans(const DossierOuvert& dossier, const std::string& nom) {
  const std::wstring large = texte_large(nom);
  if (!nom_simple(large)) return {EchecEntree::Autre, ERROR_INVALID_NAME};
  Poignee h;
  const NTSTATUS statut =
      ouvrir_dans(handle_de(dossier), large, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, h);
  if (!NT_SUCCESS(statut)) return issue_statut(statut);
  FILE_BASIC_INFO base{};
  if (!GetFileInformationByHandleEx(h.get(), FileBasicInfo, &base, sizeof base)) return issue_derniere_erreur();
  auto etiquette = etiquette_de(h.get());
  if (!etiquette) return issue_derniere_erreur();
  if (type_de(base.FileAttributes, etiquette->ReparseTag) != TypeEntree::Fichier)
    return {EchecEntree::Lien, ERROR_CANT_RESOLVE_FILENAME};
  if (!(base.FileAttributes & FILE_ATTRIBUTE_READONLY)) return {};
  // Times left at 0 stay as they are; attributes at 0 would mean "unchanged", hence NORMAL.
  FILE_BASIC_INFO nouveau{};
  nouveau.FileAttributes = base.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (nouveau.FileAttributes == 0) nouveau.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(h.get(), FileBasicInfo, &nouveau, sizeof nouveau)) return issue_derniere_erreur();
  return {};
}

std::optional<InfosEntree> infos_chemin(const fs::path& chemin, bool suivre_liens) {
  if (chemin.empty()) return std::nullopt;
  const DWORD drapeaux = FILE_FLAG_BACKUP_SEMANTICS | (suivre_liens ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), FILE_READ_ATTRIBUTES, partage_complet, nullptr,
                        OPEN_EXISTING, drapeaux, nullptr));
  if (!h.valide()) return std::nullopt;
  return infos_poignee(h.get());
}

bool racine_de_volume(const fs::path& chemin) {
  if (chemin.empty()) return false;
  // A mount-point reparse point (a volume mounted in a folder, or a junction) is a root to the walks.
  auto propre = infos_chemin(chemin, false);
  if (!propre) return false;
  if (propre->type == TypeEntree::Lien) {
    Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), FILE_READ_ATTRIBUTES, partage_complet, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    auto etiquette = h.valide() ? etiquette_de(h.get()) : std::nullopt;
    if (etiquette && etiquette->ReparseTag == IO_REPARSE_TAG_MOUNT_POINT) return true;
  }
  auto suivi = infos_chemin(chemin, true);
  if (!suivi || suivi->type != TypeEntree::Dossier) return false;
  if (suivi->racine_montage) return true;
  // The volume path of a folder is the folder itself only at a drive's root or a volume mount point.
  std::wstring complet = chemin_systeme(chemin);
  if (complet.empty() || complet.back() != L'\\') complet += L'\\';
  std::wstring volume(complet.size() + 1, L'\0');
  if (!GetVolumePathNameW(complet.c_str(), volume.data(), static_cast<DWORD>(volume.size()))) return false;
  volume.resize(wcslen(volume.c_str()));
  if (volume.rfind(L"\\\\?\\", 0) != 0) {
    if (volume.rfind(L"\\\\", 0) == 0)
      volume = L"\\\\?\\UNC\\" + volume.substr(2);
    else
      volume = L"\\\\?\\" + volume;
  }
  if (volume.size() != complet.size()) return false;
  for (std::size_t i = 0; i < volume.size(); ++i)
    if (std::towlower(volume[i]) != std::towlower(complet[i])) return false;
  return true;
}

#endif
