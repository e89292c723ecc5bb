#include "vers_linux/texte_linux.h"

#include <array>
#include <utility>

namespace {

// Length of the UTF-8 sequence that starts with this byte (1 for a stray byte).
std::size_t longueur_sequence(unsigned char o) {
  if (o >= 0xF0 && o <= 0xF4) return 4;
  if (o >= 0xE0) return o >= 0xF0 ? 1 : 3;
  if (o >= 0xC2) return 2;
  return 1;
}

// The code point at i and its length; a broken sequence reads as one byte that is not a blank.
std::pair<char32_t, std::size_t> lire_point(std::string_view t, std::size_t i) {
  unsigned char o = static_cast<unsigned char>(t[i]);
  std::size_t n = longueur_sequence(o);
  if (n == 1 || i + n > t.size()) return {o < 0x80 ? o : 0xFFFD, 1};
  char32_t c = o & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char s = static_cast<unsigned char>(t[i + k]);
    if ((s & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (s & 0x3F);
  }
  return {c, n};
}

bool est_blanc(char32_t c) {
  static constexpr std::array<char32_t, 8> autres{0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  for (char32_t a : autres)
    if (a == c) return true;
  return false;
}

}  // namespace

std::string_view sans_blancs(std::string_view texte) {
  std::size_t debut = 0;
  while (debut < texte.size()) {
    auto [c, n] = lire_point(texte, debut);
    if (!est_blanc(c)) break;
    debut += n;
  }
  std::size_t fin = debut;
  for (std::size_t i = debut; i < texte.size();) {
    auto [c, n] = lire_point(texte, i);
    i += n;
    if (!est_blanc(c)) fin = i;
  }
  return texte.substr(debut, fin - debut);
}

std::string premiers_caracteres(std::string_view texte, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < texte.size(); ++k) i += lire_point(texte, i).second;
  return std::string(texte.substr(0, i));
}

std::string resume_sortie(std::string_view sortie, std::string_view erreur, std::size_t n) {
  std::string tout(sortie);
  tout += erreur;
  return premiers_caracteres(sans_blancs(tout), n);
}
