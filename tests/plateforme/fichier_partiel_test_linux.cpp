#include <gtest/gtest.h>

#include <filesystem>

#include "fichier_partiel_cas.h"

namespace fs = std::filesystem;

// A link planted at the partial file's name is removed first, never written through.
TEST(FichierPartiel, LienAuNomPartielRetire) {
  kvt_test::verifier_partiels({
      {"lien planté", [](const fs::path& d) { fs::create_symlink(d / "victime", d / "a.txt.kvtpart"); }, "a.txt",
       true, false},
      {"lien pendant", [](const fs::path& d) { fs::create_symlink(d / "nulle-part", d / "a.txt.kvtpart"); }, "a.txt",
       true, false},
      {"abandonné", [](const fs::path& d) { fs::create_symlink(d / "victime", d / "a.txt.kvtpart"); }, "a.txt", false,
       false},
  });
}

// A partial name that another run took once this file was closed (its own file there now) is neither
// renamed as this file nor removed: this file's rename fails and the other run's file stays as it is.
TEST(FichierPartiel, NomPartielPrisParUneAutreCopie) {
  auto octets = [](const std::string& t) { return std::span(reinterpret_cast<const unsigned char*>(t.data()), t.size()); };
  for (const bool remplacer : {true, false}) {
    SCOPED_TRACE(remplacer);
    kvt_test::DossierTemporaire d;
    {
      auto creation = FichierPartiel::creer(d / "lettre.txt");
      ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation));
      auto& partiel = std::get<FichierPartiel>(creation);
      EXPECT_FALSE(partiel.ecrire(octets("la mienne, entière")));
      fs::remove(d / "lettre.txt.kvtpart");
      kvt_test::ecrire_fichier(d / "lettre.txt.kvtpart", "l'autre, à moitié");
      auto erreur = remplacer ? partiel.renommer(0) : partiel.renommer_sans_remplacer(0, partiel.cible().filename().native());
      EXPECT_TRUE(erreur);
    }
    EXPECT_FALSE(fs::exists(d / "lettre.txt"));
    EXPECT_EQ(kvt_test::lire_fichier(d / "lettre.txt.kvtpart"), "l'autre, à moitié");
  }
}
