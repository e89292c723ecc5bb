// The process's command line and the console of the program that started it.
#pragma once

#include <string>
#include <vector>

#include "socle/resultat.h"

// The command-line arguments as UTF-8 texts, program path left out
// (on Windows, the wide command line split by the standard rules).
std::vector<std::string> arguments_programme(int argc, char** argv);

// Sends standard output and error to the console of the parent process (Windows AttachConsole).
// Not available on Linux, where the inherited descriptors already reach it.
Resultat<void> attacher_console_parent();
