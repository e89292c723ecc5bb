// Small text helpers of the Linux restorers: blanks at both ends, cutting to a number of characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text without the Unicode white space at both ends.
std::string_view sans_blancs(std::string_view texte);
// At most n characters (code points) of UTF-8 text.
std::string premiers_caracteres(std::string_view texte, std::size_t n);
// A command's outputs for a journal line: standard output then error output, blanks removed, cut to n.
std::string resume_sortie(std::string_view sortie, std::string_view erreur, std::size_t n);
