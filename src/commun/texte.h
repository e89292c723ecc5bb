// Text helpers: Unicode lower-casing, slugs, sizes and dates for people, case-insensitive orders. The UTF-8
// basics (decoding, white space, trimming, words) are those of socle/utf8.h, included here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "socle/utf8.h"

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
// The bytes of a text, as they are.
std::span<const unsigned char> octets_texte(std::string_view texte);
// The texts one after the other, `separateur` between two of them.
std::string joindre_textes(const std::vector<std::string>& textes, std::string_view separateur);
