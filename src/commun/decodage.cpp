#include "commun/decodage.h"

void ajouter_utf8(std::string& texte, char32_t point) {
  auto octet = [&](unsigned v) { texte.push_back(static_cast<char>(v)); };
  if (point < 0x80) {
    octet(point);
  } else if (point < 0x800) {
    octet(0xC0 | (point >> 6));
    octet(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    octet(0xE0 | (point >> 12));
    octet(0x80 | ((point >> 6) & 0x3F));
    octet(0x80 | (point & 0x3F));
  } else {
    octet(0xF0 | (point >> 18));
    octet(0x80 | ((point >> 12) & 0x3F));
    octet(0x80 | ((point >> 6) & 0x3F));
    octet(0x80 | (point & 0x3F));
  }
}

namespace {

// Length of the well-formed sequence at `i`, or 0; `valides` receives how many of its bytes were
// acceptable before the fault (at least 1).
std::size_t sequence(std::string_view o, std::size_t i, std::size_t& valides) {
  auto u = [&](std::size_t k) { return static_cast<unsigned char>(o[k]); };
  unsigned char b = u(i);
  valides = 1;
  if (b < 0x80) return 1;
  std::size_t longueur;
  unsigned char bas = 0x80, haut = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    longueur = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    longueur = 3;
    if (b == 0xE0) bas = 0xA0;
    if (b == 0xED) haut = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    longueur = 4;
    if (b == 0xF0) bas = 0x90;
    if (b == 0xF4) haut = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < longueur; ++k) {
    if (i + k >= o.size()) return 0;
    unsigned char c = u(i + k);
    unsigned char min = k == 1 ? bas : 0x80, max = k == 1 ? haut : 0xBF;
    if (c < min || c > max) return 0;
    valides = k + 1;
  }
  return longueur;
}

}  // namespace

bool utf8_valide(std::string_view octets) {
  std::size_t i = 0, valides = 0;
  while (i < octets.size()) {
    std::size_t n = sequence(octets, i, valides);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_avec_remplacement(std::string_view octets) {
  std::string texte;
  texte.reserve(octets.size());
  std::size_t i = 0, valides = 0;
  while (i < octets.size()) {
    std::size_t n = sequence(octets, i, valides);
    if (n == 0) {
      texte += "\xEF\xBF\xBD";
      i += valides;
    } else {
      texte.append(octets.substr(i, n));
      i += n;
    }
  }
  return texte;
}
