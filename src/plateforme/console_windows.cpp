#ifdef _WIN32

#include "plateforme/console.h"

#include "plateforme/win32.h"

#include <shellapi.h>

#include "plateforme/plateforme.h"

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

Resultat<void> attacher_console_parent() { return Erreur{texte_non_disponible}; }

#endif
