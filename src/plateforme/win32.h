// What the Windows side of the platform layer shares: the Win32 headers, text and paths as UTF-16 for the
// W functions (the one pair of conversions of socle/utf8.h underneath), and a handle closed by its owner.
// For the layer's *_windows.cpp sources only.
#pragma once

#ifdef _WIN32

#include <winsock2.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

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

// A handle kept in a record of the layer's headers (PoigneeSysteme), and back.
inline PoigneeSysteme vers_poignee_systeme(HANDLE h) {
  return h == nullptr || h == INVALID_HANDLE_VALUE ? poignee_absente : reinterpret_cast<PoigneeSysteme>(h);
}
inline HANDLE vers_handle(PoigneeSysteme p) {
  return p == poignee_absente ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(p);
}

#endif
