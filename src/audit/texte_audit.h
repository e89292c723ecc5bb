// Lines of the audit's probe outputs.
#pragma once

#include <string_view>
#include <vector>

// Lines cut at line feeds, one trailing carriage return removed; an empty text after the last line feed is no line.
std::vector<std::string_view> lignes_audit(std::string_view texte);
