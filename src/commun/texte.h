// Text helpers: Unicode lower-casing, slugs, sizes and dates for people, case-insensitive orders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The code point at byte `i` (before the end), `i` moved past it; an ill-formed sequence gives -1 and `i`
// moves past its longest valid beginning (one byte at least). Any length of text, past 4 GiB included.
std::int32_t lire_point_utf8(std::string_view texte, std::size_t& i);
// True when the bytes are valid UTF-8.
bool utf8_valide(std::string_view octets);
// The bytes as UTF-8 text, each invalid part replaced by U+FFFD.
std::string utf8_avec_remplacement(std::string_view octets);
// Appends one code point as UTF-8.
void ajouter_utf8(std::string& texte, char32_t point);
// UTF-16 little-endian bytes as UTF-8, each invalid part replaced by U+FFFD; an odd last byte is dropped.
std::string utf16le_vers_utf8(std::string_view octets);
// Outside input shown in a message: valid UTF-8, control characters replaced by U+FFFD.
std::string texte_affichable(std::string_view octets);
// Equal texts when ASCII letters are compared without case (other bytes as they are).
bool egal_sans_casse_ascii(std::string_view a, std::string_view b);
// Full Unicode lower-casing and upper-casing of UTF-8 text.
std::string minuscules(std::string_view texte);
std::string majuscules(std::string_view texte);
std::string en_slug(std::string_view texte);
std::string taille_lisible(std::uint64_t octets);
std::string date_affichage(std::string_view horodatage);
bool ordre_sans_casse(std::string_view a, std::string_view b);
bool ordre_noms_sans_casse(const std::filesystem::directory_entry& a, const std::filesystem::directory_entry& b);
