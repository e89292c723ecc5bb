// A registry faked from tables for the time of a test.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/registre.h"
#include "plateforme/registre_brut.h"

namespace kvt_test {

// The bytes of a text as the registry stores it (UTF-16, low byte first).
inline std::vector<unsigned char> octets_utf16(std::u16string_view texte) {
  std::vector<unsigned char> v;
  for (char16_t c : texte) {
    v.push_back(static_cast<unsigned char>(c & 0xff));
    v.push_back(static_cast<unsigned char>(c >> 8));
  }
  return v;
}

// The sub-keys of each key, and each raw value under "<key>|<name>"; anything else is absent.
struct RegistreEnTables {
  GardeFournisseur<FournisseurRegistre> cles;
  GardeFournisseur<LecteurValeurBrute> valeurs;
};

inline RegistreEnTables registre_en_tables(std::map<std::string, std::vector<std::string>> cles,
                                           std::map<std::string, std::u16string> valeurs) {
  return RegistreEnTables{
      fixer_fournisseur_registre(FournisseurRegistre{
          [cles = std::move(cles)](std::string_view cle, VueRegistre) -> Resultat<std::vector<std::string>> {
            auto it = cles.find(std::string(cle));
            if (it == cles.end()) return Erreur{"absente"};
            return it->second;
          },
          [](std::string_view, std::string_view, VueRegistre) -> Resultat<std::string> { return Erreur{"absente"}; }}),
      fixer_lecteur_valeur_brute([valeurs = std::move(valeurs)](std::string_view cle, std::string_view nom)
                                     -> Resultat<std::vector<unsigned char>> {
        auto it = valeurs.find(std::string(cle) + "|" + std::string(nom));
        if (it == valeurs.end()) return Erreur{"absente"};
        return octets_utf16(it->second);
      })};
}

}  // namespace kvt_test
