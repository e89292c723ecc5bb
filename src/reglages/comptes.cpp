#include "reglages/comptes.h"

#include "plateforme/registre.h"
#include "plateforme/registre_brut.h"

namespace {

void ajouter_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string sans_blancs(std::string s) {
  const char* blancs = " \t\r\n\v\f";
  const auto fin = s.find_last_not_of(blancs);
  if (fin == std::string::npos) return {};
  s.erase(fin + 1);
  s.erase(0, s.find_first_not_of(blancs));
  return s;
}

}  // namespace

std::string utf16le_vers_utf8(const std::vector<unsigned char>& octets) {
  std::string s;
  const std::size_t n = octets.size() / 2;
  auto unite = [&](std::size_t i) { return static_cast<char16_t>(octets[2 * i] | (octets[2 * i + 1] << 8)); };
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t u = unite(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const char16_t v = unite(i + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        ajouter_utf8(s, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    ajouter_utf8(s, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : static_cast<char32_t>(u));
  }
  return s;
}

std::string lire_valeur_registre(std::string_view cle, std::string_view nom) {
  auto brut = valeur_brute_registre(cle, nom);
  if (!brut) return {};
  std::string texte = utf16le_vers_utf8(*brut);
  while (!texte.empty() && texte.back() == '\0') texte.pop_back();
  return sans_blancs(std::move(texte));
}

std::vector<Compte> comptes_outlook() {
  std::vector<Compte> comptes;
  for (const char* version : {"16.0", "15.0"}) {
    const std::string racine = std::string("HKCU\\Software\\Microsoft\\Office\\") + version + "\\Outlook\\Profiles";
    auto profils = sous_cles_registre(racine);
    if (!profils) continue;
    for (const auto& profil : *profils) {
      const std::string cle_profil = racine + "\\" + profil + "\\9375CFF0413111d3B88A00104B2A6676";
      auto ids = sous_cles_registre(cle_profil);
      if (!ids) continue;
      for (const auto& id : *ids) {
        const std::string cle = cle_profil + "\\" + id;
        Compte c;
        c.profil = profil;
        c.nom = lire_valeur_registre(cle, "Account Name");
        if (c.nom.empty()) continue;
        c.courriel = lire_valeur_registre(cle, "Email");
        if (c.courriel.empty() && c.nom.find('@') != std::string::npos) c.courriel = c.nom;
        if (auto imap = lire_valeur_registre(cle, "IMAP Server"); !imap.empty()) {
          c.genre = "IMAP";
          c.serveur = std::move(imap);
        } else if (auto pop = lire_valeur_registre(cle, "POP3 Server"); !pop.empty()) {
          c.genre = "POP";
          c.serveur = std::move(pop);
        } else {
          c.genre = "Exchange / Microsoft 365";
        }
        const bool deja = std::any_of(comptes.begin(), comptes.end(), [&](const Compte& autre) {
          return autre.profil == c.profil && autre.nom == c.nom;
        });
        if (!deja) comptes.push_back(std::move(c));
      }
    }
  }
  return comptes;
}
