// Windows side of the system error texts: the system's message in the user's interface language.
#ifdef _WIN32

#include <windows.h>

#include <string>

#include <fmt/format.h>

#include "plateforme/systeme.h"

namespace {

std::string utf8_de(const wchar_t* texte, int longueur) {
  if (longueur <= 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, texte, longueur, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string r(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texte, longueur, r.data(), n, nullptr, nullptr);
  return r;
}

// The message of the code in `langue` (0: the system's own order of languages); empty when there is none.
std::string message_systeme(DWORD code, DWORD langue) {
  wchar_t* tampon = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      langue, reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
  std::string texte;
  if (n > 0 && tampon) {
    int fin = static_cast<int>(n);
    // The system's messages end with a line break, often after a full stop.
    while (fin > 0 && (tampon[fin - 1] == L'\r' || tampon[fin - 1] == L'\n' || tampon[fin - 1] == L' ' ||
                       tampon[fin - 1] == L'.'))
      --fin;
    texte = utf8_de(tampon, fin);
  }
  if (tampon) LocalFree(tampon);
  return texte;
}

std::string description(DWORD code) {
  std::string texte = message_systeme(code, GetUserDefaultUILanguage());
  if (texte.empty()) texte = message_systeme(code, 0);
  if (texte.empty()) texte = fmt::format("Erreur {}", code);
  return texte;
}

}  // namespace

std::string erreur_systeme(int code) {
  const DWORD sauve = GetLastError();
  std::string texte = fmt::format("{} (os error {})", description(static_cast<DWORD>(code)), code);
  SetLastError(sauve);
  return texte;
}

std::string erreur_systeme(const std::error_code& code) {
  // The C runtime's codes of the generic category are not Windows codes: their text is the library's.
  if (code.category() == std::system_category()) return erreur_systeme(code.value());
  return fmt::format("{} (os error {})", code.message(), code.value());
}

int derniere_erreur_systeme() { return static_cast<int>(GetLastError()); }

std::string texte_derniere_erreur() { return erreur_systeme(derniere_erreur_systeme()); }

#endif
