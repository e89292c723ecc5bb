#ifdef _WIN32

#include "plateforme/console.h"

#include "plateforme/win32.h"

#include <shellapi.h>

#include <io.h>

#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

#include "plateforme/systeme.h"

std::vector<std::string> arguments_programme(int, char**) {
  // The wide command line split by the system's rules (the narrow argv is in the ANSI code page).
  std::vector<std::string> arguments;
  int n = 0;
  LPWSTR* liste = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!liste) return arguments;
  for (int i = 1; i < n; ++i) arguments.push_back(texte_etroit(liste[i]));
  LocalFree(liste);
  return arguments;
}

namespace {

// True when the C stream already leads somewhere (a file or a pipe the parent gave, a console). A program
// without a console starts with streams tied to no handle.
bool flux_relie(FILE* flux) {
  const int fd = _fileno(flux);
  if (fd < 0) return false;
  const std::intptr_t h = _get_osfhandle(fd);
  return h != -1 && h != -2 && GetFileType(reinterpret_cast<HANDLE>(h)) != FILE_TYPE_UNKNOWN;
}

// Points the standard handle and its C stream at the console; false when the console cannot be opened.
bool relier_a_la_console(DWORD quel, FILE* flux) {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  SetStdHandle(quel, console);
  FILE* rouvert = nullptr;
  if (freopen_s(&rouvert, "CONOUT$", "w", flux) != 0) return false;
  setvbuf(flux, nullptr, _IONBF, 0);
  return true;
}

}  // namespace

Resultat<void> attacher_console_parent() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS))
    return Erreur{fmt::format("Console du programme parent inaccessible : {}", texte_derniere_erreur())};
  // Outputs the parent redirected (to a file or a pipe) stay where they go; the others reach the console.
  bool relies = true;
  if (!flux_relie(stdout)) relies = relier_a_la_console(STD_OUTPUT_HANDLE, stdout) && relies;
  if (!flux_relie(stderr)) relies = relier_a_la_console(STD_ERROR_HANDLE, stderr) && relies;
  // The program writes UTF-8.
  SetConsoleOutputCP(CP_UTF8);
  if (!relies)
    return Erreur{fmt::format("Console du programme parent inaccessible : {}", texte_derniere_erreur())};
  return succes();
}

#endif
