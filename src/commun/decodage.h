// UTF-8 checks and decoding of bytes that should be UTF-8.
#pragma once

#include <string>
#include <string_view>

// Appends one code point as UTF-8.
void ajouter_utf8(std::string& texte, char32_t point);
// The whole sequence is well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
bool utf8_valide(std::string_view octets);
// The bytes as UTF-8 text, every ill-formed sequence (its longest valid beginning) replaced by U+FFFD.
std::string utf8_avec_remplacement(std::string_view octets);
