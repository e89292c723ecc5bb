// Open folders on Windows: the folder's handle keeps it from being removed or replaced while it is in use
// (it is opened without FILE_SHARE_DELETE); its entries are reached by the folder's path and their name,
// through the layer's file functions, which never follow a reparse point where the Linux side refuses a
// link.
#ifdef _WIN32

#include "plateforme/dossier_ouvert.h"

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "plateforme/suite_recherche.h"
#include "plateforme/systeme.h"
#include "plateforme/win32.h"

namespace fs = std::filesystem;

struct DossierOuvert::Etat {
  HANDLE h = INVALID_HANDLE_VALUE;
  fs::path chemin;
  Etat(HANDLE poignee, fs::path c) : h(poignee), chemin(std::move(c)) {}
  Etat(const Etat&) = delete;
  Etat& operator=(const Etat&) = delete;
  ~Etat() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  }
};

namespace {

ErreurSysteme derniere_erreur() { return erreur_systeme_de(static_cast<int>(GetLastError())); }

bool est_lien(DWORD attributs, DWORD etiquette) {
  return (attributs & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (etiquette == IO_REPARSE_TAG_SYMLINK || etiquette == IO_REPARSE_TAG_MOUNT_POINT);
}

// Calls `entree(donnees)` for each entry of the folder but "." and "..".
template <typename Fn>
std::optional<ErreurSysteme> lire_entrees(const fs::path& dossier, Fn&& entree) {
  // A drive's root already ends with its separator.
  std::wstring motif = chemin_systeme(dossier);
  if (motif.empty() || motif.back() != L'\\') motif += L'\\';
  motif += L'*';
  WIN32_FIND_DATAW d{};
  HANDLE recherche =
      FindFirstFileExW(motif.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (recherche == INVALID_HANDLE_VALUE) {
    // A drive's root that holds nothing has not even "." and "..".
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::nullopt;
    return derniere_erreur();
  }
  const auto code = suivre_recherche(
      d, [&](WIN32_FIND_DATAW& suivant) { return FindNextFileW(recherche, &suivant) != FALSE; },
      [] { return static_cast<std::uint32_t>(GetLastError()); }, ERROR_NO_MORE_FILES,
      [&](const WIN32_FIND_DATAW& lue) {
        const wchar_t* nom = lue.cFileName;
        if (nom[0] == L'.' && (nom[1] == L'\0' || (nom[1] == L'.' && nom[2] == L'\0'))) return;
        entree(lue);
      });
  FindClose(recherche);
  if (code) return erreur_systeme_de(static_cast<int>(*code));
  return std::nullopt;
}

}  // namespace

// Made in the long form: without it CreateDirectoryW stops at 248 characters, which a profile's deep
// folders under a migration folder's path reach.
std::optional<ErreurSysteme> creer_dossiers(const fs::path& chemin) {
  std::vector<fs::path> manquants;
  fs::path p = chemin;
  for (;;) {
    const std::wstring systeme = chemin_systeme(p);
    if (CreateDirectoryW(systeme.c_str(), nullptr)) break;
    const DWORD code = GetLastError();
    // There already (a folder one may not create again, on a read-only disk, is there all the same).
    const DWORD attributs = GetFileAttributesW(systeme.c_str());
    if (attributs != INVALID_FILE_ATTRIBUTES) {
      if (attributs & FILE_ATTRIBUTE_DIRECTORY) break;
      // A file in the way, said as the Linux side says it.
      const std::error_code pas_un_dossier = std::make_error_code(std::errc::not_a_directory);
      return ErreurSysteme{pas_un_dossier.value(), GenreErreur::Autre, erreur_systeme(pas_un_dossier)};
    }
    fs::path parent = p.parent_path();
    if (code != ERROR_PATH_NOT_FOUND || parent.empty() || parent == p) return erreur_systeme_de(static_cast<int>(code));
    manquants.push_back(std::move(p));
    p = std::move(parent);
  }
  for (auto it = manquants.rbegin(); it != manquants.rend(); ++it) {
    if (!CreateDirectoryW(chemin_systeme(*it).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return derniere_erreur();
  }
  return std::nullopt;
}

std::variant<DossierOuvert, ErreurSysteme> DossierOuvert::ouvrir(const fs::path& chemin, bool lien_final_refuse) {
  // Without FILE_SHARE_DELETE: the folder cannot be renamed or removed while it is held.
  const DWORD drapeaux = FILE_FLAG_BACKUP_SEMANTICS | (lien_final_refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, drapeaux, nullptr));
  if (!h.valide()) return derniere_erreur();
  FILE_ATTRIBUTE_TAG_INFO infos{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &infos, sizeof infos)) return derniere_erreur();
  // A link is refused as the Linux side refuses it (a loop of links); what is not a folder is said so.
  if (lien_final_refuse && est_lien(infos.FileAttributes, infos.ReparseTag))
    return erreur_systeme_de(ERROR_CANT_RESOLVE_FILENAME);
  if (!(infos.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return erreur_systeme_de(ERROR_DIRECTORY);
  return DossierOuvert(reinterpret_cast<std::intptr_t>(h.lacher()), chemin);
}

DossierOuvert::DossierOuvert(std::intptr_t poignee, fs::path chemin)
    : etat_(std::make_shared<const Etat>(reinterpret_cast<HANDLE>(poignee), std::move(chemin))) {}

const fs::path& DossierOuvert::chemin() const {
  static const fs::path aucun;
  return etat_ ? etat_->chemin : aucun;
}

std::intptr_t DossierOuvert::poignee() const { return etat_ ? reinterpret_cast<std::intptr_t>(etat_->h) : -1; }

std::variant<std::vector<EntreeLue>, ErreurSysteme> DossierOuvert::entrees() const {
  std::vector<EntreeLue> entrees;
  auto erreur = lire_entrees(etat_->chemin, [&](const WIN32_FIND_DATAW& d) {
    const DWORD etiquette = (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? d.dwReserved0 : 0;
    const AttributsFichier a = attributs_windows(
        d.dwFileAttributes, etiquette, (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow,
        d.ftLastWriteTime);
    EntreeLue e;
    e.nom = d.cFileName;
    if (a.lien) {
      e.type = TypeEntree::Lien;
    } else if (a.dossier) {
      e.type = TypeEntree::Dossier;
    } else if (a.fichier) {
      e.type = TypeEntree::Fichier;
      e.taille = a.taille;
      e.mtime = a.mtime;
      e.en_ligne = a.en_ligne;
    } else {
      e.type = TypeEntree::Autre;
    }
    entrees.push_back(std::move(e));
  });
  // A listing that fails part of the way (an unreadable block of a dying disk) keeps what came before.
  if (erreur && entrees.empty()) return *erreur;
  return entrees;
}

std::variant<std::vector<NomNatif>, ErreurSysteme> DossierOuvert::noms() const {
  std::vector<NomNatif> noms;
  auto erreur = lire_entrees(etat_->chemin, [&](const WIN32_FIND_DATAW& d) { noms.emplace_back(d.cFileName); });
  if (erreur) return *erreur;
  return noms;
}

std::optional<AttributsFichier> DossierOuvert::attributs(const NomNatif& nom) const {
  return attributs_fichier(chemin_de(nom));
}

std::optional<TailleEtDate> DossierOuvert::taille_et_date(const NomNatif& nom) const {
  return ::taille_et_date(chemin_de(nom));
}

#endif
