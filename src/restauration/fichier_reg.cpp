#include "restauration/fichier_reg.h"

#include <algorithm>
#include <cstdint>

#include "commun/remplacer_sans_casse.h"
#include "commun/texte.h"
#include "elements/autres_dossiers.h"
#include "socle/utf8.h"

namespace {

constexpr std::string_view bom_utf8 = "\xEF\xBB\xBF";

char minuscule_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string doubler_barres(std::string_view texte) {
  std::string s;
  for (char c : texte) {
    s += c;
    if (c == '\\') s += '\\';
  }
  return s;
}

}  // namespace

std::string decoder_fichier_reg(std::string_view octets) {
  std::string texte = octets.size() >= 2 && static_cast<unsigned char>(octets[0]) == 0xFF &&
                              static_cast<unsigned char>(octets[1]) == 0xFE
                          ? utf16le_vers_utf8(octets.substr(2))
                          : utf8_avec_remplacement(octets);
  std::string_view vue = texte;
  while (vue.starts_with(bom_utf8)) vue.remove_prefix(bom_utf8.size());
  return std::string(vue);
}

std::string encoder_fichier_reg(std::string_view texte) {
  std::string octets = "\xFF\xFE";
  auto unite = [&](char32_t u) {
    octets += static_cast<char>(u & 0xFF);
    octets += static_cast<char>((u >> 8) & 0xFF);
  };
  const std::string valide = utf8_avec_remplacement(texte);
  for (std::size_t i = 0; i < valide.size();) {
    const auto p = static_cast<char32_t>(lire_point_utf8(valide, i));
    if (p >= 0x10000) {
      unite(0xD800 + ((p - 0x10000) >> 10));
      unite(0xDC00 + ((p - 0x10000) & 0x3FF));
    } else {
      unite(p);
    }
  }
  return octets;
}

std::vector<std::string> cles_fichier_reg(std::string_view texte) {
  std::vector<std::string> cles;
  std::size_t debut = 0;
  while (debut <= texte.size()) {
    std::size_t fin = texte.find_first_of(std::string_view("\r\n\0", 3), debut);
    if (fin == std::string_view::npos) fin = texte.size();
    std::string_view ligne = texte.substr(debut, fin - debut);
    // Unicode white space, byte-order marks and replaced (or invalid) bytes before the '[' do not hide a
    // header.
    while (!ligne.empty()) {
      std::size_t i = 0;
      const std::int32_t c = lire_point_utf8(ligne, i);
      if (c >= 0 && !espace_unicode(static_cast<char32_t>(c)) && c != 0xFEFF && c != 0xFFFD) break;
      ligne.remove_prefix(i);
    }
    if (ligne.starts_with('[')) {
      ligne.remove_prefix(1);
      if (ligne.starts_with('-')) ligne.remove_prefix(1);
      const std::size_t fermeture = ligne.rfind(']');
      if (fermeture != std::string_view::npos) ligne = ligne.substr(0, fermeture);
      cles.emplace_back(ligne);
    }
    debut = fin + 1;
  }
  return cles;
}

bool cle_utilisateur_courant(std::string_view cle) {
  constexpr std::string_view racine = "hkey_current_user";
  if (cle.size() < racine.size()) return false;
  for (std::size_t i = 0; i < racine.size(); ++i)
    if (minuscule_ascii(cle[i]) != racine[i]) return false;
  return cle.size() == racine.size() || cle[racine.size()] == '\\';
}

std::optional<std::string> cle_hors_utilisateur(std::string_view texte) {
  for (auto& cle : cles_fichier_reg(texte))
    if (!cle_utilisateur_courant(cle)) return cle;
  return std::nullopt;
}

std::optional<std::string> cle_hors_application(std::string_view texte, std::string_view cle, std::string_view nom) {
  const std::string attendue = "HKCU\\Software\\" + std::string(nom);
  const auto ignores = dossiers_appdata_ignores();
  if (nom.empty() || !egal_sans_casse_ascii(cle, attendue) || std::ranges::find(ignores, minuscules(nom)) != ignores.end())
    return std::string(cle);
  const std::string racine = "HKEY_CURRENT_USER\\Software\\" + std::string(nom);
  for (auto& entete : cles_fichier_reg(texte))
    if (!(egal_sans_casse_ascii(entete, racine) ||
          (entete.size() > racine.size() && entete[racine.size()] == '\\' &&
           egal_sans_casse_ascii(std::string_view(entete).substr(0, racine.size()), racine))))
      return entete;
  return std::nullopt;
}

std::string deplacer_profil_reg(std::string_view texte, std::string_view ancien, std::string_view nouveau) {
  if (ancien.empty()) return std::string(texte);
  std::string s = remplacer_sans_casse(texte, doubler_barres(ancien), doubler_barres(nouveau));
  return remplacer_sans_casse(s, ancien, nouveau);
}
