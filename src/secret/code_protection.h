// The protection code of a capture: 8 symbols drawn at random, shown as two groups of four joined by
// "-", and the normal form in which a typed code is used.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "socle/resultat.h"

using CodeProtection = std::string;

// Capital letters without I, L and O, then the digits 2 to 9: 31 symbols.
inline constexpr std::string_view alphabet_code = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

// A fresh code "XXXX-XXXX"; fails only when the system's random generator fails.
Resultat<CodeProtection> generer_code_protection();
// Appends to `symboles` one symbol per random byte below 248 (8 x 31), until it holds `voulus`
// symbols: bytes of 248 and above are dropped so that every symbol is equally likely.
void ajouter_symboles(std::string& symboles, std::span<const unsigned char> octets, std::size_t voulus);
// The ASCII letters and digits of a typed code, in order, letters in capitals; the rest is dropped.
std::string normaliser_code(std::string_view code);
