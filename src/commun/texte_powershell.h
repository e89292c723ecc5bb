// Text put inside a PowerShell script as a single-quoted string that nothing in it can end.
#pragma once

#include <string>
#include <string_view>

// The text between two "'" with every single-quote character PowerShell knows (' ‘ ’ ‚ ‛) doubled;
// inside such a string double quotes (" “ ” „), '$' and '`' are plain characters.
std::string texte_powershell(std::string_view texte);
