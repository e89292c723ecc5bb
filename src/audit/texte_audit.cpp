#include "audit/texte_audit.h"

namespace {

bool espace_unicode(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes one UTF-8 sequence at i; returns its length (1 for a byte that starts no valid sequence).
std::size_t lire_caractere(std::string_view t, std::size_t i, char32_t& c) {
  auto o = static_cast<unsigned char>(t[i]);
  std::size_t n = o < 0x80 ? 1 : (o >> 5) == 6 ? 2 : (o >> 4) == 14 ? 3 : (o >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > t.size()) {
    c = 0xFFFD;
    return 1;
  }
  c = n == 1 ? o : n == 2 ? (o & 0x1F) : n == 3 ? (o & 0x0F) : (o & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto s = static_cast<unsigned char>(t[i + k]);
    if ((s >> 6) != 2) {
      c = 0xFFFD;
      return 1;
    }
    c = (c << 6) | (s & 0x3F);
  }
  return n;
}

}  // namespace

std::string majuscules_audit(std::string_view texte) {
  return majuscules(texte);
}

std::string_view rogner_audit(std::string_view texte) {
  std::size_t debut = 0;
  while (debut < texte.size()) {
    char32_t c;
    std::size_t n = lire_caractere(texte, debut, c);
    if (!espace_unicode(c)) break;
    debut += n;
  }
  std::size_t fin = debut;
  for (std::size_t i = debut; i < texte.size();) {
    char32_t c;
    std::size_t n = lire_caractere(texte, i, c);
    i += n;
    if (!espace_unicode(c)) fin = i;
  }
  return texte.substr(debut, fin - debut);
}

std::vector<std::string> mots_audit(std::string_view texte) {
  std::vector<std::string> mots;
  std::string courant;
  for (std::size_t i = 0; i < texte.size();) {
    char32_t c;
    std::size_t n = lire_caractere(texte, i, c);
    if (espace_unicode(c)) {
      if (!courant.empty()) mots.push_back(std::move(courant));
      courant.clear();
    } else {
      courant.append(texte.substr(i, n));
    }
    i += n;
  }
  if (!courant.empty()) mots.push_back(std::move(courant));
  return mots;
}

std::string joindre_audit(const std::vector<std::string>& morceaux, std::string_view separateur) {
  std::string sortie;
  for (std::size_t i = 0; i < morceaux.size(); ++i) {
    if (i > 0) sortie.append(separateur);
    sortie.append(morceaux[i]);
  }
  return sortie;
}

std::vector<std::string_view> lignes_audit(std::string_view texte) {
  std::vector<std::string_view> lignes;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    std::size_t fin = texte.find('\n', debut);
    std::string_view ligne = texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    lignes.push_back(ligne);
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return lignes;
}
