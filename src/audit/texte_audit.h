// Small text helpers of the audit: Unicode case mapping, trimming and splitting on Unicode white space.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commun/texte.h"

std::string majuscules_audit(std::string_view texte);
std::string_view rogner_audit(std::string_view texte);
std::vector<std::string> mots_audit(std::string_view texte);
std::string joindre_audit(const std::vector<std::string>& morceaux, std::string_view separateur);
// Lines cut at line feeds, one trailing carriage return removed; an empty text after the last line feed is no line.
std::vector<std::string_view> lignes_audit(std::string_view texte);
