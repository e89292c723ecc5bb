#include <gtest/gtest.h>

#include <filesystem>
#include <variant>
#include <vector>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichiers.h"
#include "plateforme/flux_fichier.h"
#include "plateforme/plateforme.h"
#include "support/support.h"

namespace fs = std::filesystem;

TEST(Fichiers, Attributs) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "f.txt", "12345");
  fs::create_directory(d / "dossier");
  ASSERT_TRUE(kvt_test::fixer_dates(d / "f.txt", std::nullopt, {1700000000, 123456789}));

  struct Cas {
    const char* nom;
    bool fichier, dossier, lien;
  };
  const Cas cas[] = {
      {"f.txt", true, false, false},
      {"dossier", false, true, false},
  };
  for (const auto& c : cas) {
    auto a = attributs_fichier(d / c.nom);
    ASSERT_TRUE(a) << c.nom;
    EXPECT_EQ(a->fichier, c.fichier) << c.nom;
    EXPECT_EQ(a->dossier, c.dossier) << c.nom;
    EXPECT_EQ(a->lien, c.lien) << c.nom;
    EXPECT_EQ(est_fichier_regulier(d / c.nom), c.fichier) << c.nom;
    EXPECT_EQ(est_dossier(d / c.nom), c.dossier) << c.nom;
    EXPECT_EQ(est_lien(d / c.nom), c.lien) << c.nom;
    EXPECT_FALSE(a->cache || a->systeme || a->en_ligne) << c.nom;
  }
  auto f = attributs_fichier(d / "f.txt");
  EXPECT_EQ(f->taille, 5u);
  EXPECT_DOUBLE_EQ(f->mtime, 1700000000.1234567);  // kept to 100 ns

  EXPECT_FALSE(attributs_fichier(d / "absent"));
  EXPECT_FALSE(est_fichier_regulier(d / "absent"));
  EXPECT_FALSE(est_dossier(d / "absent"));
  EXPECT_FALSE(est_lien(d / "absent"));
}

// Every reader gives 0 for a time before 1970, down to its last fraction of a second.
TEST(Fichiers, DateAvant1970) {
  struct Cas {
    const char* nom;
    kvt_test::DateSysteme date;
  };
  const Cas cas[] = {
      {"vieux", {-86400, 0}},
      {"derniere_seconde", {-1, 500000000}},
      {"derniers_100_ns", {-1, 999999900}},
  };
  kvt_test::DossierTemporaire d;
  for (const auto& c : cas) {
    kvt_test::ecrire_fichier(d / c.nom, "x");
    ASSERT_TRUE(kvt_test::fixer_dates(d / c.nom, std::nullopt, c.date)) << c.nom;
    EXPECT_EQ(attributs_fichier(d / c.nom)->mtime, 0.0) << c.nom;
    EXPECT_EQ(taille_et_date(d / c.nom)->mtime, 0.0) << c.nom;
  }
  auto ouverture = DossierOuvert::ouvrir(d.chemin);
  ASSERT_TRUE(std::holds_alternative<DossierOuvert>(ouverture));
  auto entrees = std::get<DossierOuvert>(ouverture).entrees();
  ASSERT_TRUE((std::holds_alternative<std::vector<EntreeLue>>(entrees)));
  const auto& liste = std::get<std::vector<EntreeLue>>(entrees);
  EXPECT_EQ(liste.size(), std::size(cas));
  for (const auto& e : liste) EXPECT_EQ(e.mtime, 0.0) << fs::path(e.nom).string();
}

TEST(Fichiers, FixerDateEcritureArrondit) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "f", "x");
  struct Cas {
    double secondes;
    long long sec;
    long nsec_linux;    // to the nanosecond
    long nsec_windows;  // to the nearest 100 ns
  };
  const Cas cas[] = {
      {1700000000.9999999999, 1700000001, 0, 0},  // rounds up into the next second
      {1234.000000001, 1234, 1, 0},
      {1234.00000016, 1234, 160, 200},
      {4102444800.75, 4102444800, 750000000, 750000000},  // year 2100
  };
  for (const auto& c : cas) {
    fixer_date_ecriture(d / "f", c.secondes);
    const auto date = kvt_test::date_ecriture(d / "f");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->secondes, c.sec) << c.secondes;
    EXPECT_EQ(date->nanosecondes, sous_linux ? c.nsec_linux : c.nsec_windows) << c.secondes;
  }
  // Only the last-write time changes.
  ASSERT_TRUE(kvt_test::fixer_dates(d / "f", kvt_test::DateSysteme{1500000000, 0}, {1600000000, 0}));
  fixer_date_ecriture(d / "f", 1700000000.5);
  EXPECT_EQ(kvt_test::date_acces(d / "f")->secondes, 1500000000);
  const auto date = kvt_test::date_ecriture(d / "f");
  EXPECT_EQ(date->secondes, 1700000000);
  EXPECT_EQ(date->nanosecondes, 500000000);
}

// Writes of every size around the 256 KiB the system is given at a time end up whole and in order.
TEST(Fichiers, EcritureEnMorceaux) {
  kvt_test::DossierTemporaire tmp;
  const fs::path chemin = tmp / "sortie.bin";
  auto ouvert = FichierEcriture::creer(chemin);
  ASSERT_TRUE(std::holds_alternative<FichierEcriture>(ouvert));
  auto& f = std::get<FichierEcriture>(ouvert);
  std::vector<unsigned char> attendu;
  for (std::size_t taille : {std::size_t{0}, std::size_t{1}, std::size_t{256 * 1024 - 1}, std::size_t{256 * 1024},
                             std::size_t{256 * 1024 + 1}, std::size_t{1024 * 1024 + 3}}) {
    std::vector<unsigned char> bloc(taille);
    for (std::size_t i = 0; i < taille; ++i) bloc[i] = static_cast<unsigned char>((i * 31 + taille) % 251);
    ASSERT_FALSE(f.ecrire(bloc).has_value()) << taille;
    attendu.insert(attendu.end(), bloc.begin(), bloc.end());
  }
  std::vector<unsigned char> relu(1024 * 1024 + 3);
  ASSERT_FALSE(f.relire(attendu.size() - relu.size(), relu).has_value());
  EXPECT_TRUE(std::equal(relu.begin(), relu.end(), attendu.end() - static_cast<std::ptrdiff_t>(relu.size())));
  ASSERT_FALSE(f.fermer().has_value());
  const std::string contenu = kvt_test::lire_fichier(chemin);
  EXPECT_EQ(contenu.size(), attendu.size());
  EXPECT_TRUE(contenu == std::string(attendu.begin(), attendu.end()));
}
