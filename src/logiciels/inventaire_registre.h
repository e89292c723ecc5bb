// Programs installed on this PC according to the Uninstall registry keys (machine 64-bit and 32-bit views,
// current user), read by one PowerShell script.
#pragma once

#include <string_view>
#include <vector>

#include "logiciels/inventaire_logiciels.h"

// Runs the script (up to 300 s); every failure gives an empty list.
std::vector<LogicielRegistre> inventaire_registre();
// The list from the script's output text: the JSON between "<<<J" and "J>>>", names normalised,
// repeated names (without regard to case) dropped, sorted by lower-cased name.
std::vector<LogicielRegistre> analyser_inventaire_registre(std::string_view sortie);
