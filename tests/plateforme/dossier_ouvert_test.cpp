#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <variant>

#include "dossier_ouvert_cas.h"
#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/fichiers.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;
using kvt_test::lire_ouverture;
using kvt_test::nom;
using kvt_test::ouvrir;

namespace {

std::span<const unsigned char> octets(const std::string& texte) {
  return {reinterpret_cast<const unsigned char*>(texte.data()), texte.size()};
}

}  // namespace

// One reading of a folder gives each entry's kind, and a file's size and time.
TEST(DossierOuvert, EntreesAvecLeurGenre) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "12345");
  fixer_date_ecriture(d / "f.txt", 1700000000.5);
  ecrire_fichier(d / "sous/dedans.txt", "x");
  ecrire_fichier(d / "vide", "");
  ecrire_fichier(d / "Été 😀.txt", "é");
  kvt_test::verifier_entrees(ouvrir(d.chemin), {
                                                   {"f.txt", {TypeEntree::Fichier, 5, 1700000000.5}},
                                                   {"sous", {TypeEntree::Dossier, 0, 0}},
                                                   {"vide", {TypeEntree::Fichier, 0, -1}},
                                                   {"Été 😀.txt", {TypeEntree::Fichier, 2, -1}},
                                               });
}

// The metadata of one entry; nothing for a missing one.
TEST(DossierOuvert, AttributsEtTailleDUneEntree) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "12345");
  ecrire_fichier(d / "sous/x", "x");
  const DossierOuvert dossier = ouvrir(d.chemin);
  auto fichier = dossier.attributs(nom("f.txt"));
  ASSERT_TRUE(fichier);
  EXPECT_TRUE(fichier->fichier);
  EXPECT_EQ(fichier->taille, 5u);
  auto sous = dossier.attributs(nom("sous"));
  ASSERT_TRUE(sous);
  EXPECT_TRUE(sous->dossier);
  auto taille = dossier.taille_et_date(nom("f.txt"));
  ASSERT_TRUE(taille);
  EXPECT_TRUE(taille->fichier);
  EXPECT_EQ(taille->taille, 5u);
  EXPECT_FALSE(dossier.attributs(nom("absent")));
  EXPECT_FALSE(dossier.taille_et_date(nom("absent")));
}

// Opening a folder: a missing one and a file are failures.
TEST(DossierOuvert, Ouverture) {
  DossierTemporaire d;
  ecrire_fichier(d / "vrai/f.txt", "x");
  ecrire_fichier(d / "fichier", "x");
  struct Cas {
    const char* nom;
    bool lien_final_refuse;
    bool ouvert;
  };
  const Cas cas[] = {
      {"vrai", true, true},
      {"vrai", false, true},
      {"absent", false, false},
      {"fichier", false, false},
      {"fichier", true, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.nom) + (c.lien_final_refuse ? " sans lien" : ""));
    auto ouverture = DossierOuvert::ouvrir(d / c.nom, c.lien_final_refuse);
    EXPECT_EQ(std::holds_alternative<DossierOuvert>(ouverture), c.ouvert);
    if (c.ouvert) {
      EXPECT_EQ(std::get<DossierOuvert>(ouverture).chemin(), d / c.nom);
      EXPECT_TRUE(std::get<DossierOuvert>(ouverture).attributs(nom("f.txt")));
    } else {
      EXPECT_FALSE(std::get<ErreurSysteme>(ouverture).texte.empty());
    }
  }
}

// A folder to write into is made with its parents when missing, far beyond 260 characters; a file in the
// way is a failure.
TEST(DossierOuvert, PreparerDossier) {
  DossierTemporaire d;
  ecrire_fichier(d / "fichier", "x");
  ecrire_fichier(d / "existant/a", "a");
  const std::string long_nom(120, 'n');
  const std::string profond = "neuf/" + long_nom + "/" + long_nom + "/" + long_nom + "/" + long_nom + "/bas";
  for (const std::string& n : {std::string("existant"), std::string("neuf/sous/bas"), profond}) {
    SCOPED_TRACE(n);
    auto preparation = preparer_dossier(d / n);
    ASSERT_TRUE(std::holds_alternative<DossierOuvert>(preparation));
    EXPECT_TRUE(fs::is_directory(d / n));
  }
  EXPECT_EQ(lire_fichier(d / "existant/a"), "a");
  for (const char* n : {"fichier/sous", "fichier/sous/bas"}) {
    SCOPED_TRACE(n);
    auto echec = preparer_dossier(d / n);
    ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(echec));
    EXPECT_FALSE(std::get<ErreurSysteme>(echec).texte.empty());
  }
  EXPECT_TRUE(fs::is_regular_file(d / "fichier"));
}

// A partial file made inside an open folder: renamed onto its target; without replacing, a name
// already taken is refused and another may be tried, the partial file kept meanwhile.
TEST(DossierOuvert, PartielRenommeSansRemplacer) {
  DossierTemporaire d;
  ecrire_fichier(d / "pris.txt", "déjà là");
  const DossierOuvert dossier = ouvrir(d.chemin);
  auto creation = FichierPartiel::creer_dans(dossier, nom("pris.txt"));
  ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation));
  auto& partiel = std::get<FichierPartiel>(creation);
  EXPECT_EQ(partiel.chemin(), d / "pris.txt.kvtpart");
  EXPECT_FALSE(partiel.ecrire(octets("neuf")));
  auto refus = partiel.renommer_sans_remplacer(1600000000.5, nom("pris.txt"));
  ASSERT_TRUE(refus);
  EXPECT_TRUE(FichierPartiel::nom_pris(*refus));
  EXPECT_EQ(lire_fichier(d / "pris.txt"), "déjà là");
  EXPECT_EQ(lire_fichier(d / "pris.txt.kvtpart"), "neuf");
  EXPECT_FALSE(partiel.renommer_sans_remplacer(1600000000.5, nom("libre.txt")));
  EXPECT_EQ(lire_fichier(d / "libre.txt"), "neuf");
  EXPECT_NEAR(taille_et_date(d / "libre.txt")->mtime, 1600000000.5, 1e-6);
  EXPECT_FALSE(fs::exists(d / "pris.txt.kvtpart"));
}

// A partial file made inside an open folder and renamed replaces the target; one dropped leaves nothing.
TEST(DossierOuvert, PartielRenommeOuAbandonne) {
  DossierTemporaire d;
  ecrire_fichier(d / "cible.txt", "ancienne");
  const DossierOuvert dossier = ouvrir(d.chemin);
  {
    auto creation = FichierPartiel::creer_dans(dossier, nom("cible.txt"));
    ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation));
    auto& partiel = std::get<FichierPartiel>(creation);
    EXPECT_EQ(partiel.cible(), d / "cible.txt");
    EXPECT_FALSE(partiel.ecrire(octets("nouvelle")));
    EXPECT_FALSE(partiel.renommer(1600000000.25));
  }
  EXPECT_EQ(lire_fichier(d / "cible.txt"), "nouvelle");
  EXPECT_NEAR(taille_et_date(d / "cible.txt")->mtime, 1600000000.25, 1e-6);
  {
    auto creation = FichierPartiel::creer_dans(dossier, nom("abandon.txt"));
    ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation));
    EXPECT_FALSE(std::get<FichierPartiel>(creation).ecrire(octets("x")));
    EXPECT_TRUE(fs::exists(d / "abandon.txt.kvtpart"));
  }
  EXPECT_FALSE(fs::exists(d / "abandon.txt.kvtpart"));
  EXPECT_FALSE(fs::exists(d / "abandon.txt"));
}

// Reading inside an open folder: a stand-in opener, when in place, sees the entry's path.
TEST(DossierOuvert, LectureDansLeDossier) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "contenu");
  ecrire_fichier(d / "sous/x", "x");
  const DossierOuvert dossier = ouvrir(d.chemin);

  EXPECT_EQ(lire_ouverture(ouvrir_lecture_partagee_dans(dossier, nom("f.txt"))), "contenu");
  {
    std::vector<fs::path> vus;
    auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
      vus.push_back(chemin);
      return ErreurSysteme{32, GenreErreur::FichierVerrouille, "verrou"};
    });
    EXPECT_EQ(lire_ouverture(ouvrir_lecture_partagee_dans(dossier, nom("f.txt"))), "échec : verrou");
    EXPECT_EQ(vus, std::vector<fs::path>{d / "f.txt"});
  }
  EXPECT_EQ(lire_ouverture(ouvrir_lecture_entrante_dans(dossier, nom("f.txt"))), "contenu");
  auto dossier_refuse = ouvrir_lecture_entrante_dans(dossier, nom("sous"));
  ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(dossier_refuse));
  EXPECT_TRUE(lecture_refusee(std::get<ErreurSysteme>(dossier_refuse)));
  auto absent = ouvrir_lecture_entrante_dans(dossier, nom("absent"));
  ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(absent));
  EXPECT_FALSE(lecture_refusee(std::get<ErreurSysteme>(absent)));
}
