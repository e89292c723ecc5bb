// The operating system's error texts, in the program's form "<description> (os error <code>)", the description
// in the user's language as the system gives it.
#pragma once

#include <string>
#include <system_error>

// On Linux the description follows the messages locale of the environment (LC_ALL, then LC_MESSAGES, then
// LANG), through the C library's translations, English when that locale is missing; no locale of the
// process is changed. On Windows it is the system's message in the user's interface language.
std::string erreur_systeme(int code);
std::string erreur_systeme(const std::error_code& code);
// The calling thread's last system error (errno on Linux, GetLastError on Windows).
int derniere_erreur_systeme();
std::string texte_derniere_erreur();
