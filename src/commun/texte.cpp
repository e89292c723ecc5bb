#include "commun/texte.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <fmt/format.h>

#include "commun/chemins.h"

namespace {

bool tout_ascii(std::string_view texte) {
  return std::all_of(texte.begin(), texte.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool lettre_ou_chiffre_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Kept by a slug: ASCII letters and digits, '_', and characters Unicode classes as alphabetic or as a number.
bool garde_dans_slug(UChar32 c) {
  if (c < 0) return false;  // not valid UTF-8
  if (c < 0x80) return lettre_ou_chiffre_ascii(static_cast<char>(c)) || c == '_';
  return u_isUAlphabetic(c) || (U_GET_GC_MASK(c) & U_GC_N_MASK) != 0;
}

}  // namespace

bool utf8_valide(std::string_view octets) {
  const auto* s = reinterpret_cast<const uint8_t*>(octets.data());
  const auto n = static_cast<int32_t>(octets.size());
  int32_t i = 0;
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::string utf8_avec_remplacement(std::string_view octets) {
  std::string r;
  r.reserve(octets.size());
  const auto* s = reinterpret_cast<const uint8_t*>(octets.data());
  const auto n = static_cast<int32_t>(octets.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t debut = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0)
      r.append("\xEF\xBF\xBD");  // U+FFFD
    else
      r.append(octets.data() + debut, static_cast<std::size_t>(i - debut));
  }
  return r;
}

std::string minuscules(std::string_view texte) {
  if (tout_ascii(texte)) {
    std::string r(texte);
    for (auto& c : r)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
  }
  // Root locale: the same result whatever the system's language (no Turkish dotless i).
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(texte.data(), static_cast<int32_t>(texte.size())));
  u.toLower(icu::Locale::getRoot());
  std::string r;
  u.toUTF8String(r);
  return r;
}

std::string en_slug(std::string_view texte) {
  std::string r;
  r.reserve(texte.size());
  const auto* s = reinterpret_cast<const uint8_t*>(texte.data());
  const auto n = static_cast<int32_t>(texte.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t debut = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (garde_dans_slug(c))
      r.append(texte.data() + debut, static_cast<std::size_t>(i - debut));
    else if (!r.empty() && r.back() != '-')
      r.push_back('-');
  }
  if (!r.empty() && r.back() == '-') r.pop_back();
  return r;
}

std::string taille_lisible(std::uint64_t octets) {
  if (octets < 1024) return fmt::format("{} o", octets);
  constexpr std::uint64_t ko = 1024, mo = ko * 1024, go = mo * 1024, to = go * 1024;
  const char* unite = "To";
  std::uint64_t diviseur = to;
  if (octets < mo) {
    unite = "Ko";
    diviseur = ko;
  } else if (octets < go) {
    unite = "Mo";
    diviseur = mo;
  } else if (octets < to) {
    unite = "Go";
    diviseur = go;
  }
  // fmt rounds to the nearest tenth, an exact half to the even digit.
  std::string r = fmt::format("{:.1f} {}", static_cast<double>(octets) / static_cast<double>(diviseur), unite);
  std::replace(r.begin(), r.end(), '.', ',');
  return r;
}

std::string date_affichage(std::string_view horodatage) {
  const auto* s = reinterpret_cast<const uint8_t*>(horodatage.data());
  const auto n = static_cast<int32_t>(horodatage.size());
  int32_t i = 0;
  for (int caracteres = 0; caracteres < 16 && i < n; ++caracteres) U8_FWD_1(s, i, n);
  std::string r(horodatage.substr(0, static_cast<std::size_t>(i)));
  std::replace(r.begin(), r.end(), 'T', ' ');
  return r;
}

bool ordre_sans_casse(std::string_view a, std::string_view b) {
  // std::string compares its bytes as unsigned values.
  return minuscules(a) < minuscules(b);
}

bool ordre_noms_sans_casse(const std::filesystem::directory_entry& a, const std::filesystem::directory_entry& b) {
  return ordre_sans_casse(texte_chemin(a.path().filename()), texte_chemin(b.path().filename()));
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

std::string utf16le_vers_utf8(std::string_view octets) {
  std::string texte;
  const std::size_t n = octets.size() / 2;
  auto unite = [&](std::size_t i) -> char32_t {
    return static_cast<unsigned char>(octets[2 * i]) | (static_cast<unsigned char>(octets[2 * i + 1]) << 8);
  };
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

std::string texte_affichable(std::string_view octets) {
  std::string sortie;
  for (char c : utf8_avec_remplacement(octets)) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      sortie.append("\xEF\xBF\xBD");
    else
      sortie.push_back(c);
  }
  return sortie;
}

bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
  auto bas = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return bas(x) == bas(y); });
}
