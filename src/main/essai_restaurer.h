// "--essai-restaurer": restore onto Windows of every element of a migration folder, from the console.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Arguments: the switch, the migration folder, the target profile folder, the protection code (absent
// when missing). False, printing nothing, when the folder's manifest cannot be read.
bool essai_restaurer_vers(const std::vector<std::string>& arguments, std::FILE* sortie);
