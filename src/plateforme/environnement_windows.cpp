/*
 * Windows environment queries through wide-character calls, with results turned into narrow text
 * by texte_etroit.
 */
#ifdef _WIN32

#include "plateforme/environnement.h"

#include "plateforme/win32.h"

#include <vector>

std::optional<std::string> variable_environnement(std::string_view nom) {
  const std::wstring large = texte_large(nom);
  std::vector<wchar_t> tampon(256);
  for (;;) {
    // A variable set to an empty text answers 0 without an error.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(large.c_str(), tampon.data(), static_cast<DWORD>(tampon.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // A value that does not fit gets the size it needs back, terminator included. The buffer grows
    // to that size and the call is repeated; n below the buffer's size means the value fit.
    if (n < tampon.size()) return texte_etroit(std::wstring_view(tampon.data(), n));
    tampon.resize(n);
  }
}

std::filesystem::path dossier_temporaire() {
  wchar_t tampon[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, tampon);
  // n above MAX_PATH+1 means the buffer was too small; in that case, or on failure, the usual
  // system folder is used.
  if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  // Without its final separator, but for a drive's root.
  const DWORD longueur = n > 3 && tampon[n - 1] == L'\\' ? n - 1 : n;
  return std::filesystem::path(std::wstring(tampon, longueur));
}

unsigned long identifiant_processus() { return GetCurrentProcessId(); }

#endif
