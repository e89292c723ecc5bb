// Cases of the partial-file writer, shared by the tests of both systems and those of Linux alone.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plateforme/fichier_partiel.h"
#include "support/support.h"

namespace kvt_test {

struct CasPartiel {
  const char* nom;
  std::function<void(const std::filesystem::path& dossier)> preparer;  // before the creation
  std::string cible;                                                 // relative to the folder
  bool renommer;
  bool laisser;
};

// A partial file made for each case's target and written, then renamed, left or dropped: the target changes
// only once renamed, then holds the new bytes and time; dropped unfinished, nothing stays; "victime" is
// never touched.
inline void verifier_partiels(const std::vector<CasPartiel>& cas) {
  namespace fs = std::filesystem;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire d;
    ecrire_fichier(d / "victime", "intacte");
    const fs::path cible = d / c.cible;
    fs::path partiel_attendu = cible;
    partiel_attendu += ".kvtpart";
    fs::create_directories(cible.parent_path());
    c.preparer(d.chemin);
    const std::optional<std::string> avant = fs::exists(cible) ? std::optional(lire_fichier(cible)) : std::nullopt;
    auto cible_intacte = [&] {
      EXPECT_EQ(fs::exists(cible), avant.has_value());
      if (avant) {
        EXPECT_EQ(lire_fichier(cible), *avant);
      }
    };
    {
      auto creation = FichierPartiel::creer(cible);
      ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation)) << std::get<ErreurSysteme>(creation).texte;
      auto& partiel = std::get<FichierPartiel>(creation);
      EXPECT_EQ(partiel.chemin(), partiel_attendu);
      const std::string texte = "contenu neuf";
      EXPECT_FALSE(partiel.ecrire(std::span(reinterpret_cast<const unsigned char*>(texte.data()), texte.size())));
      cible_intacte();
      if (c.renommer) {
        EXPECT_FALSE(partiel.renommer(1600000000.5));
      }
      if (c.laisser) partiel.laisser();
    }
    EXPECT_EQ(lire_fichier(d / "victime"), "intacte");
    if (!c.renommer) cible_intacte();
    EXPECT_EQ(fs::exists(fs::symlink_status(partiel_attendu)), c.laisser);
    if (c.renommer) {
      EXPECT_EQ(lire_fichier(cible), "contenu neuf");
      const auto date = date_ecriture(cible);
      ASSERT_TRUE(date);
      EXPECT_EQ(date->secondes, 1600000000);
      EXPECT_EQ(date->nanosecondes, 500000000);
    }
    if (c.laisser) {
      EXPECT_EQ(lire_fichier(partiel_attendu), "contenu neuf");
    }
  }
}

}  // namespace kvt_test
