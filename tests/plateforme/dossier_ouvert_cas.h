// Checks of open folders, shared by the tests of both systems and those of Linux alone.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "plateforme/dossier_ouvert.h"
#include "socle/utf8.h"

namespace kvt_test {

// A name given as UTF-8 text, in the system's form.
inline NomNatif nom(const char* texte) { return chemin_utf8(texte).native(); }

inline DossierOuvert ouvrir(const std::filesystem::path& chemin, bool lien_final_refuse = false) {
  auto ouverture = DossierOuvert::ouvrir(chemin, lien_final_refuse);
  EXPECT_TRUE(std::holds_alternative<DossierOuvert>(ouverture)) << std::get<ErreurSysteme>(ouverture).texte;
  return std::holds_alternative<DossierOuvert>(ouverture) ? std::get<DossierOuvert>(ouverture) : DossierOuvert();
}

struct EntreeAttendue {
  TypeEntree type;
  std::uint64_t taille;
  double mtime;  // negative: not compared
};

// Two readings of the folder each give exactly the expected entries; its names alone are the same.
inline void verifier_entrees(const DossierOuvert& dossier, const std::map<std::string, EntreeAttendue>& attendu) {
  for (int lecture = 0; lecture < 2; ++lecture) {  // a second reading gives the same
    auto entrees = dossier.entrees();
    ASSERT_TRUE(std::holds_alternative<std::vector<EntreeLue>>(entrees));
    std::map<std::string, EntreeLue> vues;
    for (auto& e : std::get<std::vector<EntreeLue>>(entrees)) vues[texte_chemin(e.nom)] = e;
    ASSERT_EQ(vues.size(), attendu.size());
    for (const auto& [nom, c] : attendu) {
      SCOPED_TRACE(nom);
      ASSERT_TRUE(vues.contains(nom));
      EXPECT_EQ(vues[nom].type, c.type);
      EXPECT_EQ(vues[nom].taille, c.taille);
      if (c.mtime >= 0) {
        EXPECT_NEAR(vues[nom].mtime, c.mtime, 1e-6);
      }
      EXPECT_FALSE(vues[nom].en_ligne);
    }
  }
  auto noms = dossier.noms();
  ASSERT_TRUE(std::holds_alternative<std::vector<NomNatif>>(noms));
  std::vector<std::string> liste, attendus;
  for (const auto& n : std::get<std::vector<NomNatif>>(noms)) liste.push_back(texte_chemin(n));
  for (const auto& [n, c] : attendu) attendus.push_back(n);
  std::sort(liste.begin(), liste.end());
  EXPECT_EQ(liste, attendus);
}

// Reads what an opening gives (at most 64 bytes), or says its failure.
inline std::string lire_ouverture(OuvertureLecture o) {
  if (!std::holds_alternative<std::unique_ptr<SourceOctets>>(o)) return "échec : " + std::get<ErreurSysteme>(o).texte;
  auto& source = *std::get<std::unique_ptr<SourceOctets>>(o);
  unsigned char tampon[64];
  auto lu = source.lire(tampon);
  return std::string(reinterpret_cast<const char*>(tampon), lu.lus);
}

}  // namespace kvt_test
