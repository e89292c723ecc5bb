#include "socle/utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace {

// Eight bytes of text read at once (GCC's may_alias lets a text's bytes be read through it).
typedef std::uint64_t __attribute__((__may_alias__)) MotTexte;
constexpr MotTexte bits_hauts = 0x8080808080808080ull;

// The character at `i` is white space; `i` moves past it either way.
bool espace_suivant(std::string_view texte, std::size_t& i) {
  const std::int32_t c = lire_point_utf8(texte, i);
  return c >= 0 && u_isUWhiteSpace(c);
}

}  // namespace

std::int32_t lire_point_utf8(std::string_view texte, std::size_t& i) {
  const auto* s = reinterpret_cast<const uint8_t*>(texte.data());
  const std::size_t n = texte.size();
  UChar32 c;
  U8_NEXT(s, i, n, c);
  return c;
}

bool utf8_valide(std::string_view octets) {
  const char* p = octets.data();
  const std::size_t n = octets.size();
  std::size_t i = 0;
  while (i < n) {
    // ASCII runs eight aligned bytes at a time.
    if (reinterpret_cast<std::uintptr_t>(p + i) % alignof(MotTexte) == 0)
      while (n - i >= sizeof(MotTexte) && (*reinterpret_cast<const MotTexte*>(p + i) & bits_hauts) == 0)
        i += sizeof(MotTexte);
    if (i == n) break;
    if (static_cast<unsigned char>(p[i]) < 0x80)
      ++i;
    else if (lire_point_utf8(octets, i) < 0)
      return false;
  }
  return true;
}

std::string utf8_avec_remplacement(std::string_view octets) {
  if (utf8_valide(octets)) return std::string(octets);
  std::string r;
  r.reserve(octets.size());
  std::size_t i = 0;
  while (i < octets.size()) {
    const std::size_t debut = i;
    if (lire_point_utf8(octets, i) < 0)
      r.append("\xEF\xBF\xBD");  // U+FFFD
    else
      r.append(octets.data() + debut, i - debut);
  }
  return r;
}

void ajouter_utf8(std::string& texte, char32_t point) {
  auto octet = [&](char32_t v) { texte.push_back(static_cast<char>(v)); };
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

// UTF-16 code units, read through `unite(i)` for i < n, as UTF-8.
template <typename Unite>
std::string utf16_lu_vers_utf8(std::size_t n, Unite unite) {
  std::string texte;
  texte.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t u = unite(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unite(i + 1) >= 0xDC00 && unite(i + 1) <= 0xDFFF) {
      ajouter_utf8(texte, 0x10000 + ((u - 0xD800) << 10) + (unite(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      ajouter_utf8(texte, 0xFFFD);
    } else {
      ajouter_utf8(texte, u);
    }
  }
  return texte;
}

}  // namespace

std::u16string utf8_vers_utf16(std::string_view texte) {
  std::u16string r;
  r.reserve(texte.size());
  std::size_t i = 0;
  while (i < texte.size()) {
    std::int32_t c = lire_point_utf8(texte, i);
    if (c < 0) c = 0xFFFD;
    if (c >= 0x10000) {
      r.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      r.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      r.push_back(static_cast<char16_t>(c));
    }
  }
  return r;
}

std::string utf16_vers_utf8(std::u16string_view texte) {
  return utf16_lu_vers_utf8(texte.size(), [&](std::size_t i) -> char32_t { return texte[i]; });
}

std::string utf16le_vers_utf8(std::string_view octets) {
  return utf16_lu_vers_utf8(octets.size() / 2, [&](std::size_t i) -> char32_t {
    return static_cast<unsigned char>(octets[2 * i]) | (static_cast<unsigned char>(octets[2 * i + 1]) << 8);
  });
}

bool espace_unicode(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

std::string_view rogner(std::string_view texte) {
  std::size_t debut = 0;
  std::size_t fin = 0;
  bool vu = false;
  std::size_t i = 0;
  while (i < texte.size()) {
    const std::size_t avant = i;
    if (espace_suivant(texte, i)) continue;
    if (!vu) debut = avant;
    vu = true;
    fin = i;
  }
  return vu ? texte.substr(debut, fin - debut) : std::string_view{};
}

std::vector<std::string_view> mots(std::string_view texte) {
  std::vector<std::string_view> mots;
  std::size_t i = 0;
  std::size_t debut_mot = 0;
  bool dans_mot = false;
  while (i < texte.size()) {
    const std::size_t avant = i;
    const bool espace = espace_suivant(texte, i);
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

std::vector<std::string_view> caracteres_utf8(std::string_view texte) {
  std::vector<std::string_view> cars;
  cars.reserve(texte.size());
  std::size_t i = 0;
  while (i < texte.size()) {
    const std::size_t avant = i;
    (void)lire_point_utf8(texte, i);
    cars.push_back(texte.substr(avant, i - avant));
  }
  return cars;
}

std::string_view premiers_caracteres(std::string_view texte, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < texte.size(); ++k) (void)lire_point_utf8(texte, i);
  return texte.substr(0, i);
}

std::string texte_sur_une_ligne(std::string_view texte, std::size_t max_caracteres) {
  std::string r;
  if (max_caracteres == 0) return r;
  r.reserve(std::min(texte.size(), max_caracteres * 2));
  std::size_t gardes = 0;
  // Dropped characters count too, so that a text made of them stays cheap.
  std::size_t lus = 0;
  const std::size_t max_lus = max_caracteres * 4 + 64;
  std::size_t i = 0;
  std::size_t avant_dernier = 0;  // where the last kept character begins in `r`
  auto garder = [&](char32_t c) {
    avant_dernier = r.size();
    ajouter_utf8(r, c);
    ++gardes;
  };
  while (i < texte.size()) {
    if (gardes == max_caracteres || lus == max_lus) {
      // More is left: the last kept character gives way to the ellipsis.
      if (gardes == max_caracteres) r.resize(avant_dernier);
      r.append("\u2026");
      return r;
    }
    ++lus;
    const std::size_t debut = i;
    const std::int32_t c = lire_point_utf8(texte, i);
    if (c < 0) {
      garder(0xFFFD);
      continue;
    }
    if (c == '\r' && i < texte.size() && texte[i] == '\n') ++i;
    switch (u_charType(c)) {
      case U_CONTROL_CHAR:
        if (c == '\n' || c == '\r' || c == '\t' || c == 0x0B || c == 0x0C || c == 0x85) garder(' ');
        break;
      case U_LINE_SEPARATOR:
      case U_PARAGRAPH_SEPARATOR: garder(' '); break;
      case U_FORMAT_CHAR: break;
      default:
        avant_dernier = r.size();
        r.append(texte.data() + debut, i - debut);
        ++gardes;
        break;
    }
  }
  return r;
}

namespace {

// The system's paths are bytes (Linux) or UTF-16 (Windows, where wchar_t has 16 bits).
constexpr bool chemins_utf16 = sizeof(std::filesystem::path::value_type) == sizeof(char16_t);

std::u16string_view utf16_du_chemin(const std::filesystem::path& chemin) {
  const auto& natif = chemin.native();
  return std::u16string_view(reinterpret_cast<const char16_t*>(natif.data()), natif.size());
}

}  // namespace

std::filesystem::path chemin_utf8(std::string_view texte) {
  if constexpr (chemins_utf16) {
    const std::u16string large = utf8_vers_utf16(texte);
    return std::filesystem::path(std::wstring(large.begin(), large.end()));
  } else {
    return std::filesystem::path(std::string(texte));
  }
}

std::string texte_chemin(const std::filesystem::path& chemin) {
  if constexpr (chemins_utf16) {
    return utf16_vers_utf8(utf16_du_chemin(chemin));
  } else {
    return utf8_avec_remplacement(std::string_view(reinterpret_cast<const char*>(chemin.native().data()),
                                                   chemin.native().size()));
  }
}

std::string texte_natif_chemin(const std::filesystem::path& chemin) {
  if constexpr (chemins_utf16) {
    return utf16_vers_utf8(utf16_du_chemin(chemin));
  } else {
    return std::string(reinterpret_cast<const char*>(chemin.native().data()), chemin.native().size());
  }
}
