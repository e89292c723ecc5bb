// The operating system's error texts, in the program's form "<description> (os error <code>)".
#pragma once

#include <string>
#include <system_error>

std::string erreur_systeme(int code);
std::string erreur_systeme(const std::error_code& code);
// The calling thread's last system error (errno on Linux, GetLastError on Windows).
int derniere_erreur_systeme();
std::string texte_derniere_erreur();
