// Base64 with the standard alphabet and "=" padding.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string en_base64(std::span<const unsigned char> octets);
// Absent when the text is not padded standard Base64 (white space included).
std::optional<std::vector<unsigned char>> depuis_base64(std::string_view texte);
