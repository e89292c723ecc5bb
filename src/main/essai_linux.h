// "--essai-linux": the Linux package plan of a migration folder, then the restore of the folder into a
// home folder, printed on the console, then the migration report "rapport-linux-essai.html" in the folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "elements/manifeste.h"
#include "paquets_linux/plan.h"
#include "restauration/bilan.h"

// The ids restored: every element of the manifest in its order, less "reglages.wifi",
// "reglages.imprimantes", "reglages.fond" and "office.polices" unless `tout` (KVT_TOUT set, even empty).
std::vector<std::string> ids_essai_linux(const std::vector<ManElement>& elements, bool tout);
std::vector<std::string> ids_essai_linux(const std::vector<ManElement>& elements);

// The plan's lines: the distribution with the packages already installed, then one line per native
// package, Flatpak application, manual install, package not found, web version and program without
// equivalent.
std::vector<std::string> lignes_plan_essai(const PlanLinux& plan, const std::vector<std::string>& installes);
// The restore's lines: each element done, each follow-up, then the damaged files and the journal.
std::vector<std::string> lignes_restauration_essai(const BilanRestauration& bilan);

// Arguments: the switch, the migration folder, the home folder, the protection code (absent when
// missing). False, printing nothing, when the folder's manifest cannot be read.
bool essai_linux_vers(const std::vector<std::string>& arguments, std::FILE* sortie);
