// The 6-digit pairing code shown by the new PC and the password that the exchange takes from it.
#pragma once

#include <string>
#include <string_view>

// Six decimal digits, leading zeros kept, from the system's cryptographic generator.
std::string code_appairage();
// The ASCII digits of a typed code, in order; every other character is dropped.
std::string mot_de_passe_du_code(std::string_view code);
