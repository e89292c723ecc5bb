/*
 * Scans UTF-8 text with one decoder step that moves an index past each character, and lets ICU
 * decide what counts as white space.
 */
#include "logiciels/texte_utf8.h"

#include <cstdint>

#include <unicode/uchar.h>

#include "commun/texte.h"

namespace {

// Decodes the character at `i` and moves `i` past it; negative for an ill-formed sequence.
UChar32 suivant(std::string_view t, std::size_t& i) { return lire_point_utf8(t, i); }

}  // namespace

bool espace_unicode(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string_view rogner_unicode(std::string_view texte) {
  std::size_t debut = 0;
  std::size_t fin = 0;
  bool vu = false;
  std::size_t i = 0;
  while (i < texte.size()) {
    std::size_t avant = i;
    UChar32 c = suivant(texte, i);
    // An ill-formed sequence (negative code) is never treated as white space, so it is kept and
    // can start or end the result.
    if (c >= 0 && u_isUWhiteSpace(c)) continue;
    if (!vu) debut = avant;
    vu = true;
    fin = i;
  }
  // fin lies just past the last non-space character. Text that is empty or all white space gives
  // an empty view.
  return vu ? texte.substr(debut, fin - debut) : std::string_view{};
}

std::vector<std::string_view> mots_unicode(std::string_view texte) {
  std::vector<std::string_view> mots;
  std::size_t i = 0;
  std::size_t debut_mot = 0;
  bool dans_mot = false;
  while (i < texte.size()) {
    std::size_t avant = i;
    UChar32 c = suivant(texte, i);
    bool espace = c >= 0 && u_isUWhiteSpace(c);
    if (espace && dans_mot) {
      mots.push_back(texte.substr(debut_mot, avant - debut_mot));
      dans_mot = false;
    } else if (!espace && !dans_mot) {
      debut_mot = avant;
      dans_mot = true;
    }
  }
  if (dans_mot) mots.push_back(texte.substr(debut_mot));
  return mots;
}

// The views point into the input, which must outlive them. The byte count is an upper bound on the
// number of characters, hence the reserve.
std::vector<std::string_view> caracteres_utf8(std::string_view texte) {
  std::vector<std::string_view> cars;
  cars.reserve(texte.size());
  std::size_t i = 0;
  while (i < texte.size()) {
    std::size_t avant = i;
    suivant(texte, i);
    cars.push_back(texte.substr(avant, i - avant));
  }
  return cars;
}

std::string_view debut_caracteres(std::string_view texte, std::size_t n) {
  std::size_t i = 0;
  // An n beyond the character count yields the whole text, and an n of 0 yields an empty view.
  for (std::size_t k = 0; k < n && i < texte.size(); ++k) suivant(texte, i);
  return texte.substr(0, i);
}
