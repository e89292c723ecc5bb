#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <variant>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/fichiers.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

DossierOuvert ouvrir(const fs::path& chemin, bool lien_final_refuse = false) {
  auto ouverture = DossierOuvert::ouvrir(chemin, lien_final_refuse);
  EXPECT_TRUE(std::holds_alternative<DossierOuvert>(ouverture)) << std::get<ErreurSysteme>(ouverture).texte;
  return std::holds_alternative<DossierOuvert>(ouverture) ? std::get<DossierOuvert>(ouverture) : DossierOuvert();
}

std::span<const unsigned char> octets(const std::string& texte) {
  return {reinterpret_cast<const unsigned char*>(texte.data()), texte.size()};
}

}  // namespace

// One reading of a folder gives each entry's kind, and a file's size and time, links never followed.
TEST(DossierOuvert, EntreesAvecLeurGenre) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "12345");
  fixer_date_ecriture(d / "f.txt", 1700000000.5);
  ecrire_fichier(d / "sous/dedans.txt", "x");
  fs::create_symlink(d / "f.txt", d / "lien-fichier");
  fs::create_directory_symlink(d / "sous", d / "lien-dossier");
  fs::create_symlink(d / "absent", d / "lien-casse");
  ASSERT_EQ(::mkfifo((d / "tube").c_str(), 0600), 0);
  ecrire_fichier(d / "vide", "");

  struct Cas {
    TypeEntree type;
    std::uint64_t taille;
    double mtime;
  };
  const std::map<std::string, Cas> attendu{
      {"f.txt", {TypeEntree::Fichier, 5, 1700000000.5}}, {"sous", {TypeEntree::Dossier, 0, 0}},
      {"lien-fichier", {TypeEntree::Lien, 0, 0}},        {"lien-dossier", {TypeEntree::Lien, 0, 0}},
      {"lien-casse", {TypeEntree::Lien, 0, 0}},          {"tube", {TypeEntree::Autre, 0, 0}},
      {"vide", {TypeEntree::Fichier, 0, -1}},
  };
  const DossierOuvert dossier = ouvrir(d.chemin);
  for (int lecture = 0; lecture < 2; ++lecture) {  // a second reading gives the same
    auto entrees = dossier.entrees();
    ASSERT_TRUE(std::holds_alternative<std::vector<EntreeLue>>(entrees));
    std::map<std::string, EntreeLue> vues;
    for (auto& e : std::get<std::vector<EntreeLue>>(entrees)) vues[e.nom] = e;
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
  auto liste = std::get<std::vector<NomNatif>>(noms);
  std::sort(liste.begin(), liste.end());
  EXPECT_EQ(liste, (std::vector<NomNatif>{"f.txt", "lien-casse", "lien-dossier", "lien-fichier", "sous", "tube",
                                          "vide"}));
}

// The metadata of one entry: the link itself, or what it names.
TEST(DossierOuvert, AttributsEtTailleDUneEntree) {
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
  EXPECT_FALSE(dossier.attributs("absent"));
  EXPECT_FALSE(dossier.taille_et_date("absent"));
}

// Opening a folder: a missing one, a file, and a link refused only when asked.
TEST(DossierOuvert, Ouverture) {
  DossierTemporaire d;
  ecrire_fichier(d / "vrai/f.txt", "x");
  ecrire_fichier(d / "fichier", "x");
  fs::create_directory_symlink(d / "vrai", d / "lien");
  struct Cas {
    const char* nom;
    bool lien_final_refuse;
    bool ouvert;
  };
  const Cas cas[] = {
      {"vrai", true, true}, {"lien", false, true}, {"lien", true, false}, {"absent", false, false},
      {"fichier", false, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.nom) + (c.lien_final_refuse ? " sans lien" : ""));
    auto ouverture = DossierOuvert::ouvrir(d / c.nom, c.lien_final_refuse);
    EXPECT_EQ(std::holds_alternative<DossierOuvert>(ouverture), c.ouvert);
    if (c.ouvert) {
      EXPECT_EQ(std::get<DossierOuvert>(ouverture).chemin(), d / c.nom);
      EXPECT_TRUE(std::get<DossierOuvert>(ouverture).attributs("f.txt"));
    }
  }
}

// A folder to write into is made with its parents when missing; a file in the way is a failure.
TEST(DossierOuvert, PreparerDossier) {
  DossierTemporaire d;
  ecrire_fichier(d / "fichier", "x");
  ecrire_fichier(d / "existant/a", "a");
  for (const char* nom : {"existant", "neuf/sous/bas"}) {
    SCOPED_TRACE(nom);
    auto preparation = preparer_dossier(d / nom);
    ASSERT_TRUE(std::holds_alternative<DossierOuvert>(preparation));
    EXPECT_TRUE(fs::is_directory(d / nom));
  }
  EXPECT_EQ(lire_fichier(d / "existant/a"), "a");
  auto echec = preparer_dossier(d / "fichier/sous");
  ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(echec));
  EXPECT_EQ(std::get<ErreurSysteme>(echec).code, ENOTDIR);
}

// A partial file made inside an open folder: renamed onto its target; without replacing, a name
// already taken is refused and another may be tried, the partial file kept meanwhile.
TEST(DossierOuvert, PartielRenommeSansRemplacer) {
  DossierTemporaire d;
  ecrire_fichier(d / "pris.txt", "déjà là");
  const DossierOuvert dossier = ouvrir(d.chemin);
  auto creation = FichierPartiel::creer_dans(dossier, "pris.txt");
  ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation));
  auto& partiel = std::get<FichierPartiel>(creation);
  EXPECT_EQ(partiel.chemin(), d / "pris.txt.kvtpart");
  EXPECT_FALSE(partiel.ecrire(octets("neuf")));
  auto refus = partiel.renommer_sans_remplacer(1600000000.5, "pris.txt");
  ASSERT_TRUE(refus);
  EXPECT_TRUE(FichierPartiel::nom_pris(*refus));
  EXPECT_EQ(lire_fichier(d / "pris.txt"), "déjà là");
  EXPECT_EQ(lire_fichier(d / "pris.txt.kvtpart"), "neuf");
  EXPECT_FALSE(partiel.renommer_sans_remplacer(1600000000.5, "libre.txt"));
  EXPECT_EQ(lire_fichier(d / "libre.txt"), "neuf");
  EXPECT_NEAR(taille_et_date(d / "libre.txt")->mtime, 1600000000.5, 1e-6);
  EXPECT_FALSE(fs::exists(d / "pris.txt.kvtpart"));
}

// Reading inside an open folder: a stand-in opener, when in place, sees the entry's path; outside
// input is never read through a link nor from what is not a regular file.
TEST(DossierOuvert, LectureDansLeDossier) {
  DossierTemporaire d;
  ecrire_fichier(d / "f.txt", "contenu");
  fs::create_symlink(d / "f.txt", d / "lien");
  ASSERT_EQ(::mkfifo((d / "tube").c_str(), 0600), 0);
  const DossierOuvert dossier = ouvrir(d.chemin);

  auto lire = [](OuvertureLecture o) -> std::string {
    if (!std::holds_alternative<std::unique_ptr<SourceOctets>>(o)) return "échec : " + std::get<ErreurSysteme>(o).texte;
    auto& source = *std::get<std::unique_ptr<SourceOctets>>(o);
    unsigned char tampon[64];
    auto lu = source.lire(tampon);
    return std::string(reinterpret_cast<const char*>(tampon), lu.lus);
  };
  EXPECT_EQ(lire(ouvrir_lecture_partagee_dans(dossier, "f.txt")), "contenu");
  {
    std::vector<fs::path> vus;
    auto garde = fixer_ouvreur_lecture([&](const fs::path& chemin) -> OuvertureLecture {
      vus.push_back(chemin);
      return ErreurSysteme{32, GenreErreur::FichierVerrouille, "verrou"};
    });
    EXPECT_EQ(lire(ouvrir_lecture_partagee_dans(dossier, "f.txt")), "échec : verrou");
    EXPECT_EQ(vus, std::vector<fs::path>{d / "f.txt"});
  }
  EXPECT_EQ(lire(ouvrir_lecture_entrante_dans(dossier, "f.txt")), "contenu");
  for (const char* nom : {"lien", "tube"}) {
    SCOPED_TRACE(nom);
    auto ouverture = ouvrir_lecture_entrante_dans(dossier, nom);
    ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(ouverture));
    EXPECT_TRUE(lecture_refusee(std::get<ErreurSysteme>(ouverture)));
  }
}
