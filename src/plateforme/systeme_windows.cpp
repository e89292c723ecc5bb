#ifdef _WIN32

#include "plateforme/systeme.h"

#include <string>

#include <fmt/format.h>

#include "plateforme/win32.h"

namespace {

// The message of the code in `langue` (0: the system's own order of languages); empty when there is none.
std::string message_systeme(DWORD code, DWORD langue) {
  wchar_t* tampon = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      langue, reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
  std::wstring_view texte = n > 0 && tampon ? std::wstring_view(tampon, n) : std::wstring_view();
  // The system's messages end with a line break, often after a full stop.
  while (!texte.empty() && (texte.back() == L'\r' || texte.back() == L'\n' || texte.back() == L' ' ||
                            texte.back() == L'.'))
    texte.remove_suffix(1);
  std::string resultat = texte_etroit(texte);
  if (tampon) LocalFree(tampon);
  return resultat;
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

int derniere_erreur_systeme() { return static_cast<int>(GetLastError()); }

#endif
