#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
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
using kvt_test::lire_ouverture;
using kvt_test::ouvrir;

// Links and pipes among the entries: each said to be what it is, links never followed.
TEST(DossierOuvert, EntreesLiensEtTube) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "12345");
  fixer_date_ecriture(d / "f.txt", 1700000000.5);
  ecrire_fichier(d / "sous/dedans.txt", "x");
  fs::create_symlink(d / "f.txt", d / "lien-fichier");
  fs::create_directory_symlink(d / "sous", d / "lien-dossier");
  fs::create_symlink(d / "absent", d / "lien-casse");
  ASSERT_EQ(::mkfifo((d / "tube").c_str(), 0600), 0);
  ecrire_fichier(d / "vide", "");
  kvt_test::verifier_entrees(ouvrir(d.chemin), {
                                                   {"f.txt", {TypeEntree::Fichier, 5, 1700000000.5}},
                                                   {"sous", {TypeEntree::Dossier, 0, 0}},
                                                   {"lien-fichier", {TypeEntree::Lien, 0, 0}},
                                                   {"lien-dossier", {TypeEntree::Lien, 0, 0}},
                                                   {"lien-casse", {TypeEntree::Lien, 0, 0}},
                                                   {"tube", {TypeEntree::Autre, 0, 0}},
                                                   {"vide", {TypeEntree::Fichier, 0, -1}},
                                               });
}

// The metadata of a link: the link itself, or what it names.
TEST(DossierOuvert, AttributsDUnLien) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "12345");
  fs::create_symlink(d / "f.txt", d / "lien");
  const DossierOuvert dossier = ouvrir(d.chemin);
  auto lien = dossier.attributs("lien");
  ASSERT_TRUE(lien);
  EXPECT_TRUE(lien->lien);
  EXPECT_FALSE(lien->fichier);
  auto cible = dossier.taille_et_date("lien");
  ASSERT_TRUE(cible);
  EXPECT_TRUE(cible->fichier);
  EXPECT_EQ(cible->taille, 5u);
}

// A link to a folder is opened only when the last link is not refused.
TEST(DossierOuvert, OuvertureDUnLien) {
  DossierTemporaire d;
  ecrire_fichier(d / "vrai/f.txt", "x");
  fs::create_directory_symlink(d / "vrai", d / "lien");
  auto suivi = DossierOuvert::ouvrir(d / "lien", false);
  ASSERT_TRUE(std::holds_alternative<DossierOuvert>(suivi));
  EXPECT_EQ(std::get<DossierOuvert>(suivi).chemin(), d / "lien");
  EXPECT_TRUE(std::get<DossierOuvert>(suivi).attributs("f.txt"));
  EXPECT_TRUE(std::holds_alternative<ErreurSysteme>(DossierOuvert::ouvrir(d / "lien", true)));
}

// A file in the way of a folder to make is the system's ENOTDIR.
TEST(DossierOuvert, PreparerDossierSousUnFichier) {
  DossierTemporaire d;
  ecrire_fichier(d / "fichier", "x");
  auto echec = preparer_dossier(d / "fichier/sous");
  ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(echec));
  EXPECT_EQ(std::get<ErreurSysteme>(echec).code, ENOTDIR);
}

// Outside input is never read through a link nor from what is not a regular file.
TEST(DossierOuvert, LectureEntranteRefuseLienEtTube) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "contenu");
  fs::create_symlink(d / "f.txt", d / "lien");
  ASSERT_EQ(::mkfifo((d / "tube").c_str(), 0600), 0);
  const DossierOuvert dossier = ouvrir(d.chemin);
  EXPECT_EQ(lire_ouverture(ouvrir_lecture_entrante_dans(dossier, "f.txt")), "contenu");
  for (const char* nom : {"lien", "tube"}) {
    SCOPED_TRACE(nom);
    auto ouverture = ouvrir_lecture_entrante_dans(dossier, nom);
    ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(ouverture));
    EXPECT_TRUE(lecture_refusee(std::get<ErreurSysteme>(ouverture)));
  }
}

// The Linux side of DossierOuvertWindows.NomsFinissantParUneEspaceOuUnPoint: a name ending in a space or a dot
// is opened, listed, read and renamed onto as itself.
TEST(DossierOuvertLinux, NomsFinissantParUneEspaceOuUnPoint) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "notes", "voisin");
  kvt_test::ecrire_fichier(d / "notes ", "espace finale");
  kvt_test::ecrire_fichier(d / "R.E.M./titre.txt", "chanson");
  EXPECT_EQ(kvt_test::lire_fichier(d / "notes "), "espace finale");
  auto ouverture = DossierOuvert::ouvrir(d / "R.E.M.", true);
  ASSERT_TRUE(std::holds_alternative<DossierOuvert>(ouverture)) << std::get<ErreurSysteme>(ouverture).texte;
  kvt_test::verifier_entrees(std::get<DossierOuvert>(ouverture), {{"titre.txt", {TypeEntree::Fichier, 7, -1}}});
  {
    auto creation = FichierPartiel::creer(d / "notes ");
    ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation));
    auto& partiel = std::get<FichierPartiel>(creation);
    const std::string neuf = "nouveau";
    EXPECT_FALSE(partiel.ecrire(std::span(reinterpret_cast<const unsigned char*>(neuf.data()), neuf.size())));
    EXPECT_FALSE(partiel.renommer(0));
  }
  EXPECT_EQ(kvt_test::lire_fichier(d / "notes"), "voisin");
  EXPECT_EQ(kvt_test::lire_fichier(d / "notes "), "nouveau");
}
