// Command outputs of the Linux restorers, shortened for a journal line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A command's outputs for a journal line: standard output then error output, blanks removed, cut to n
// characters.
std::string resume_sortie(std::string_view sortie, std::string_view erreur, std::size_t n);
