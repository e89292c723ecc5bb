// UTF-8 text, the program's text everywhere: the one decoder, validity and repair, the one pair of
// conversions with UTF-16 (the system's text on Windows), Unicode white space (the White_Space property),
// trimming, words, the first characters, and paths as text and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The code point at byte `i` (before the end), `i` moved past it; an ill-formed sequence gives -1 and `i`
// moves past its longest valid beginning (one byte at least). Any length of text, past 4 GiB included.
std::int32_t lire_point_utf8(std::string_view texte, std::size_t& i);
// True when the bytes are valid UTF-8.
bool utf8_valide(std::string_view octets);
// The bytes as UTF-8 text, each invalid part replaced by U+FFFD.
std::string utf8_avec_remplacement(std::string_view octets);
// Appends one code point as UTF-8.
void ajouter_utf8(std::string& texte, char32_t point);
// UTF-8 text as UTF-16, each invalid part replaced by U+FFFD.
std::u16string utf8_vers_utf16(std::string_view texte);
// UTF-16 text as UTF-8, each unpaired surrogate replaced by U+FFFD.
std::string utf16_vers_utf8(std::u16string_view texte);
// UTF-16 little-endian bytes as UTF-8, each invalid part replaced by U+FFFD; an odd last byte is dropped.
std::string utf16le_vers_utf8(std::string_view octets);

// True for a character of Unicode's White_Space property (ASCII blanks, U+0085, U+00A0, U+2000-U+200A...).
bool espace_unicode(char32_t c);
// The text without Unicode white space at either end (an ill-formed sequence is not white space).
std::string_view rogner(std::string_view texte);
// The words of the text, split at runs of Unicode white space.
std::vector<std::string_view> mots(std::string_view texte);
// One view per character (an ill-formed sequence's longest valid beginning stands alone).
std::vector<std::string_view> caracteres_utf8(std::string_view texte);
// The first `n` characters of the text (the whole text when it has fewer).
std::string_view premiers_caracteres(std::string_view texte, std::size_t n);
// Outside text made fit for one line of a screen: line and paragraph breaks and tabs become one space
// each (CR LF one), other control characters and the invisible format characters (direction marks and
// overrides, zero-width characters, byte order mark, soft hyphen) are dropped, an ill-formed sequence
// becomes U+FFFD. Past `max_caracteres` characters the text is cut, its last kept character replaced by
// "…". Only the beginning of the text is read, so a huge text costs no more than a short one.
std::string texte_sur_une_ligne(std::string_view texte, std::size_t max_caracteres);

// A path from UTF-8 text (the program's texts are UTF-8 on every system). Never build a path from a
// std::string otherwise: on Windows the standard library reads it in another code page.
std::filesystem::path chemin_utf8(std::string_view texte);
// A path as UTF-8 text to show or to write down (invalid parts replaced by U+FFFD). Never use
// path::string(): on Windows it is not the program's text.
std::string texte_chemin(const std::filesystem::path& chemin);
// A path as the text that names it to the system and to the programs it starts: on Linux its bytes as
// they are (valid UTF-8 or not), on Windows its UTF-16 as UTF-8. chemin_utf8 gives the path back.
std::string texte_natif_chemin(const std::filesystem::path& chemin);
