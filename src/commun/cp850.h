// Code page 850, the OEM code page of Western European consoles: bytes to Unicode.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Unicode code points of the bytes 0x80 to 0xFF.
extern const std::array<char32_t, 128> cp850_haut;

// The code point of one byte (bytes below 0x80 stand for themselves).
char32_t cp850_vers_unicode(unsigned char octet);
// Every byte converted on its own, as UTF-8 text.
std::string cp850_vers_utf8(std::string_view octets);
