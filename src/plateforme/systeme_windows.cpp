#ifdef _WIN32

#include "plateforme/systeme.h"

#include "plateforme/win32.h"

#include <fmt/format.h>

std::string erreur_systeme(int code) {
  wchar_t* texte = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&texte), 0, nullptr);
  std::wstring description = n > 0 && texte ? std::wstring(texte, n) : std::wstring();
  if (texte) LocalFree(texte);
  // The system's text ends with a line break.
  while (!description.empty() && (description.back() == L'\r' || description.back() == L'\n' ||
                                  description.back() == L' '))
    description.pop_back();
  if (description.empty()) description = L"Erreur inconnue";
  return fmt::format("{} (os error {})", texte_etroit(description), code);
}

int derniere_erreur_systeme() { return static_cast<int>(GetLastError()); }

#endif
