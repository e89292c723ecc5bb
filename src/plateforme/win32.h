// What the Windows side of the platform layer shares: the Win32 headers, text and paths as UTF-16 for the
// W functions (the one pair of conversions of socle/utf8.h underneath), and a handle closed by its owner.
// For the layer's *_windows.cpp sources only.
#pragma once

#ifdef _WIN32

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "plateforme/fichiers.h"
#include "plateforme/plateforme.h"
#include "socle/utf8.h"

// UTF-8 text as UTF-16 for a W function (each invalid part replaced by U+FFFD).
inline std::wstring texte_large(std::string_view texte) {
  const std::u16string u = utf8_vers_utf16(texte);
  return std::wstring(u.begin(), u.end());
}

// UTF-16 from a W function as UTF-8 (an unpaired surrogate becomes U+FFFD).
inline std::string texte_etroit(std::wstring_view texte) {
  return utf16_vers_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(texte.data()), texte.size()));
}

// A path as the W functions take it whatever its length: absolute, with backslashes, behind "\\?\" (or
// "\\?\UNC\" for a network share), so that no MAX_PATH limit applies. A path already in that form, or a
// device path ("\\.\"), is kept as it is. Every name of a path from a drive's root is kept whole: a name
// ending in a space or a dot, which NTFS keeps, is never the neighbour GetFullPathNameW would make of it
// ("notes " as "notes").
inline std::wstring chemin_systeme(const std::filesystem::path& chemin) {
  const std::wstring& texte = chemin.native();
  if (texte.empty() || texte.rfind(L"\\\\?\\", 0) == 0 || texte.rfind(L"\\\\.\\", 0) == 0) return texte;
  std::filesystem::path absolu = chemin;
  if (!chemin.has_root_name() && !chemin.has_root_directory()) {
    std::error_code e;
    absolu = std::filesystem::current_path(e) / chemin;
    if (e) absolu = chemin;
  }
  std::wstring complet;
  if (absolu.has_root_name() && absolu.has_root_directory()) {
    // Separators, "." and ".." resolved by the text alone; a final "." or ".." names its folder, written
    // without a separator at its end as the system writes it.
    std::filesystem::path normal = absolu.lexically_normal();
    const std::wstring fin = chemin.filename().native();
    if ((fin == L"." || fin == L"..") && normal.has_relative_path()) normal = normal.parent_path();
    complet = normal.native();
  } else {
    // A network share's path, a path on the current drive ("\dossier") or on a drive's own current folder
    // ("D:dossier"): the system completes it.
    DWORD n = GetFullPathNameW(texte.c_str(), 0, nullptr, nullptr);
    if (n == 0) return texte;
    complet.assign(n, L'\0');
    n = GetFullPathNameW(texte.c_str(), n, complet.data(), nullptr);
    if (n == 0 || n >= complet.size()) return texte;
    complet.resize(n);
  }
  if (complet.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + complet.substr(2);
  return L"\\\\?\\" + complet;
}

// A Windows file time (100 ns since 1601) in Unix seconds kept to 100 ns; 0 before 1970.
inline double secondes_de_filetime(const FILETIME& ft) {
  constexpr std::uint64_t de_1601_a_1970 = 116444736000000000ULL;
  const std::uint64_t unites = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // Also the last second before 1970, which a division toward zero would give as a negative fraction.
  if (unites < de_1601_a_1970) return 0;
  const std::uint64_t t = unites - de_1601_a_1970;
  return secondes_date_fichier(static_cast<std::int64_t>(t / 10000000), static_cast<std::int64_t>(t % 10000000) * 100);
}

// The path of a known folder (a FOLDERID_ value) as the system gives it.
std::optional<std::filesystem::path> chemin_dossier_connu(const GUID& identifiant);

// What a folder's entry says of itself (attributes, reparse tag, size, last write), as the layer's record.
AttributsFichier attributs_windows(DWORD attributs, DWORD etiquette, std::uint64_t taille, const FILETIME& ecriture);

// A kernel handle of the program's, closed when the object goes.
class Poignee {
 public:
  Poignee() = default;
  explicit Poignee(HANDLE h) : h_(h) {}
  Poignee(Poignee&& autre) noexcept : h_(std::exchange(autre.h_, nullptr)) {}
  Poignee& operator=(Poignee&& autre) noexcept {
    if (this != &autre) {
      fermer();
      h_ = std::exchange(autre.h_, nullptr);
    }
    return *this;
  }
  Poignee(const Poignee&) = delete;
  Poignee& operator=(const Poignee&) = delete;
  ~Poignee() { fermer(); }

  HANDLE get() const { return h_; }
  bool valide() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE lacher() { return std::exchange(h_, nullptr); }
  void fermer() {
    if (valide()) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// What the system says of the file or folder a path leads to (links followed). No access to the content is
// asked: a file another program holds without sharing still answers.
inline std::optional<BY_HANDLE_FILE_INFORMATION> infos_fichier(const std::filesystem::path& chemin) {
  Poignee h(CreateFileW(chemin_systeme(chemin).c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION infos{};
  if (!h.valide() || !GetFileInformationByHandle(h.get(), &infos)) return std::nullopt;
  return infos;
}

// A handle kept in a record of the layer's headers (PoigneeSysteme), and back.
inline PoigneeSysteme vers_poignee_systeme(HANDLE h) {
  return h == nullptr || h == INVALID_HANDLE_VALUE ? poignee_absente : reinterpret_cast<PoigneeSysteme>(h);
}
inline HANDLE vers_handle(PoigneeSysteme p) {
  return p == poignee_absente ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(p);
}

#endif
