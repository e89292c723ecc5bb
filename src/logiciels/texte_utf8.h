// Small UTF-8 helpers of the software inventory: Unicode white space, characters of a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

bool espace_unicode(char32_t c);
// The text without Unicode white space at either end.
std::string_view rogner_unicode(std::string_view texte);
// The words of the text, split at runs of Unicode white space.
std::vector<std::string_view> mots_unicode(std::string_view texte);
// One view per Unicode scalar value (an ill-formed sequence stands alone).
std::vector<std::string_view> caracteres_utf8(std::string_view texte);
// The first `n` characters of the text.
std::string_view debut_caracteres(std::string_view texte, std::size_t n);
