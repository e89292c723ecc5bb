// What the cleaner needs to know of the running process and system: the names of the running
// programs and whether the process has administrator rights.
#pragma once

#include <string>
#include <vector>

// Executable names of the running programs (Linux).
std::vector<std::string> programmes_actifs_systeme();
bool processus_administrateur();
