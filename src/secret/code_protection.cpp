#include "secret/code_protection.h"

#include <array>

#include <sodium.h>

#include "plateforme/aleatoire.h"

namespace {
constexpr std::size_t nb_symboles = 8;
constexpr unsigned limite_sans_biais = 248;  // largest multiple of 31 that fits in a byte
static_assert(alphabet_code.size() == 31 && limite_sans_biais % 31 == 0);
}  // namespace

void ajouter_symboles(std::string& symboles, std::span<const unsigned char> octets, std::size_t voulus) {
  for (unsigned char o : octets) {
    if (symboles.size() >= voulus) return;
    if (o < limite_sans_biais) symboles.push_back(alphabet_code[o % alphabet_code.size()]);
  }
}

Resultat<CodeProtection> generer_code_protection() {
  std::string symboles;
  std::array<unsigned char, 16> octets;
  while (symboles.size() < nb_symboles) {
    auto r = octets_aleatoires(octets);
    if (!r) return r.erreur();
    ajouter_symboles(symboles, octets, nb_symboles);
  }
  sodium_memzero(octets.data(), octets.size());
  return symboles.substr(0, 4) + "-" + symboles.substr(4, 4);
}

std::string normaliser_code(std::string_view code) {
  std::string normal;
  for (char c : code) {
    if (c >= 'a' && c <= 'z')
      normal.push_back(static_cast<char>(c - 'a' + 'A'));
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      normal.push_back(c);
  }
  return normal;
}
