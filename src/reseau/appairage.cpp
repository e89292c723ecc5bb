/*
 * Builds the pairing code and extracts its digits from what the user typed.
 */
#include "reseau/appairage.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "plateforme/aleatoire.h"

std::string code_appairage() {
  std::array<unsigned char, 4> octets{};
  octets_aleatoires_ou_arret(octets);
  const std::uint32_t nombre = (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) |
                               (std::uint32_t{octets[2]} << 8) | std::uint32_t{octets[3]};
  // Four random bytes are read big-endian and reduced modulo a million, then zero-padded: 42
  // becomes "000042".
  return fmt::format("{:06}", nombre % 1'000'000);
}

std::string mot_de_passe_du_code(std::string_view code) {
  std::string chiffres;
  // "123 456" gives "123456".
  for (char c : code)
    if (c >= '0' && c <= '9') chiffres += c;
  return chiffres;
}
