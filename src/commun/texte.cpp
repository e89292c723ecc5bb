#include "commun/texte.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>

#include "commun/chemins.h"

namespace {

// Longest piece handed to ICU at once (its lengths are 32-bit).
constexpr std::size_t taille_morceau_icu = std::size_t{1} << 28;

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

namespace {

// Full Unicode case mapping in the root locale: the same result whatever the system's language (no
// Turkish dotless i).
std::string changer_casse(std::string_view texte, bool vers_majuscules) {
  if (tout_ascii(texte)) {
    std::string r(texte);
    for (auto& c : r) {
      if (vers_majuscules && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!vers_majuscules && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return r;
  }
  // ICU takes 32-bit lengths: a long text goes in pieces cut after a line end (no letter's context
  // crosses one), else at a code point.
  std::string r;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    std::size_t fin = texte.size();
    if (fin - debut > taille_morceau_icu) {
      fin = debut + taille_morceau_icu;
      const std::size_t saut = texte.rfind('\n', fin - 1);
      if (saut != std::string_view::npos && saut >= debut + taille_morceau_icu / 2) {
        fin = saut + 1;
      } else {
        while (fin > debut && (static_cast<unsigned char>(texte[fin]) & 0xC0) == 0x80) --fin;
        if (fin == debut) fin = debut + taille_morceau_icu;  // not text: any cut will do
      }
    }
    const std::string_view morceau = texte.substr(debut, fin - debut);
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(morceau.data(), static_cast<int32_t>(morceau.size())));
    if (vers_majuscules)
      u.toUpper(icu::Locale::getRoot());
    else
      u.toLower(icu::Locale::getRoot());
    u.toUTF8String(r);  // appends
    debut = fin;
  }
  return r;
}

}  // namespace

std::string minuscules(std::string_view texte) { return changer_casse(texte, false); }

std::string majuscules(std::string_view texte) { return changer_casse(texte, true); }

std::string en_slug(std::string_view texte) {
  std::string r;
  r.reserve(texte.size());
  std::size_t i = 0;
  while (i < texte.size()) {
    const std::size_t debut = i;
    const UChar32 c = lire_point_utf8(texte, i);
    if (garde_dans_slug(c))
      r.append(texte.data() + debut, i - debut);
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
  std::string r(premiers_caracteres(horodatage, 16));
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

std::string joindre_textes(const std::vector<std::string>& textes, std::string_view separateur) {
  std::string r;
  for (std::size_t i = 0; i < textes.size(); ++i) {
    if (i) r += separateur;
    r += textes[i];
  }
  return r;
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

std::span<const unsigned char> octets_texte(std::string_view texte) {
  return {reinterpret_cast<const unsigned char*>(texte.data()), texte.size()};
}
