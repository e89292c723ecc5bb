#include "plateforme/fichier_partiel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "fichier_partiel_cas.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// A folder path of more than 300 characters below the test's folder.
std::string dossier_profond() {
  std::string rel;
  for (int i = 0; i < 12; ++i) rel += "dossier-assez-long-numéro-" + std::to_string(i) + "/";
  return rel;
}

}  // namespace

// A stale partial file is removed first; the target appears only once renamed, replacing a file of its
// name, read-only included; dropped unfinished, nothing stays; left, it stays under its partial name.
TEST(FichierPartiel, CreeRenommeOuSupprime) {
  kvt_test::verifier_partiels({
      {"neuf, renommé", [](const fs::path&) {}, "a.txt", true, false},
      {"reste d'une copie interrompue",
       [](const fs::path& d) { kvt_test::ecrire_fichier(d / "a.txt.kvtpart", "vieux reste"); }, "a.txt", true, false},
      {"remplace la cible", [](const fs::path& d) { kvt_test::ecrire_fichier(d / "a.txt", "ancienne version"); },
       "a.txt", true, false},
      {"remplace une cible en lecture seule",
       [](const fs::path& d) {
         kvt_test::ecrire_fichier(d / "a.txt", "ancienne version");
         fs::permissions(d / "a.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "a.txt", true, false},
      {"nom accentué et emoji", [](const fs::path&) {}, "Été 😀.txt", true, false},
      {"chemin de plus de 300 caractères", [](const fs::path&) {}, dossier_profond() + "a.txt", true, false},
      {"abandonné sur un reste", [](const fs::path& d) { kvt_test::ecrire_fichier(d / "a.txt.kvtpart", "vieux"); },
       "a.txt", false, false},
      {"laissé", [](const fs::path&) {}, "a.txt", false, true},
  });
}

// A folder at the partial file's name stays, and the creation fails.
TEST(FichierPartiel, DossierAuNomPartielGarde) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "b.txt.kvtpart/dedans", "x");
  auto creation = FichierPartiel::creer(d / "b.txt");
  ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(creation));
  EXPECT_EQ(kvt_test::lire_fichier(d / "b.txt.kvtpart/dedans"), "x");
}

// A target whose name is within 8 units of the 255 that a name may have (bytes on Linux, UTF-16 units on
// Windows) has a partial file all the same: a shorter name, still ".kvtpart", that no other long target
// shares; the target gets its whole name.
TEST(FichierPartiel, NomLongALaLimite) {
  struct Cas {
    std::size_t longueur;
    bool partiel_nomme_d_apres;  // the target's name followed by ".kvtpart"
  };
  for (const Cas c : {Cas{247, true}, Cas{248, false}, Cas{255, false}}) {
    SCOPED_TRACE(c.longueur);
    kvt_test::DossierTemporaire d;
    const std::string nom(c.longueur, 'a');
    // Another long target of the same beginning, written at the same time.
    const std::string voisin = nom.substr(0, c.longueur - 1) + "b";
    auto creation = FichierPartiel::creer(d / nom);
    ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation)) << std::get<ErreurSysteme>(creation).texte;
    auto creation_voisin = FichierPartiel::creer(d / voisin);
    ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation_voisin))
        << std::get<ErreurSysteme>(creation_voisin).texte;
    auto& partiel = std::get<FichierPartiel>(creation);
    auto& partiel_voisin = std::get<FichierPartiel>(creation_voisin);
    EXPECT_NE(partiel.chemin(), partiel_voisin.chemin());
    const fs::path::string_type nom_partiel = partiel.chemin().filename().native();
    EXPECT_LE(nom_partiel.size(), 255u);
    EXPECT_TRUE(partiel.chemin().filename().string().ends_with(".kvtpart"));
    EXPECT_EQ(partiel.chemin().filename() == fs::path(nom + ".kvtpart"), c.partiel_nomme_d_apres);
    for (auto* p : {&partiel, &partiel_voisin}) {
      const std::string texte = p == &partiel ? "à sa limite" : "voisin";
      EXPECT_FALSE(p->ecrire(std::span(reinterpret_cast<const unsigned char*>(texte.data()), texte.size())));
      EXPECT_FALSE(p->renommer(1600000000.5));
    }
    EXPECT_EQ(kvt_test::lire_fichier(d / nom), "à sa limite");
    EXPECT_EQ(kvt_test::lire_fichier(d / voisin), "voisin");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin), fs::directory_iterator()), 2);
  }
}

// The same file written by two runs at once (two restores into one home): the second cannot take the partial
// file the first is writing, and the first's bytes, whole, come under the name; once the first is done, the
// name is free again.
TEST(FichierPartiel, UneAutreCopieNePrendPasLeFichierEnCours) {
  kvt_test::DossierTemporaire d;
  auto octets = [](const std::string& t) { return std::span(reinterpret_cast<const unsigned char*>(t.data()), t.size()); };
  auto premiere = FichierPartiel::creer(d / "lettre.txt");
  ASSERT_TRUE(std::holds_alternative<FichierPartiel>(premiere)) << std::get<ErreurSysteme>(premiere).texte;
  auto& partiel = std::get<FichierPartiel>(premiere);
  EXPECT_FALSE(partiel.ecrire(octets("la lettre de la première copie")));
  {
    auto seconde = FichierPartiel::creer(d / "lettre.txt");
    EXPECT_TRUE(std::holds_alternative<ErreurSysteme>(seconde));
  }
  EXPECT_FALSE(partiel.ecrire(octets(", entière")));
  EXPECT_FALSE(partiel.renommer(1600000000.5));
  EXPECT_EQ(kvt_test::lire_fichier(d / "lettre.txt"), "la lettre de la première copie, entière");
  EXPECT_FALSE(fs::exists(d / "lettre.txt.kvtpart"));

  auto ensuite = FichierPartiel::creer(d / "lettre.txt");
  ASSERT_TRUE(std::holds_alternative<FichierPartiel>(ensuite)) << std::get<ErreurSysteme>(ensuite).texte;
  EXPECT_FALSE(std::get<FichierPartiel>(ensuite).ecrire(octets("suite")));
  EXPECT_FALSE(std::get<FichierPartiel>(ensuite).renommer(0));
  EXPECT_EQ(kvt_test::lire_fichier(d / "lettre.txt"), "suite");
}
