#include "nettoyeur/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "plateforme/processus.h"
#include "plateforme/suppression.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;

namespace {

void vieillir(const fs::path& p, std::chrono::hours age) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

std::set<std::string> noms(const std::vector<FichierSelectionne>& fichiers, const fs::path& base) {
  std::set<std::string> r;
  for (auto& f : fichiers) r.insert(fs::relative(f.chemin, base).generic_string());
  return r;
}

}  // namespace

TEST(Selection, Motifs) {
  struct Cas {
    std::string motif, nom;
    bool attendu;
  };
  std::vector<Cas> cas = {
      {"*.log", "CBS.LOG", true},  {"*.log", "CBS.log.old", false},   {"thumbcache_*.db", "thumbcache_256.db", true},
      {"thumbcache_*.db", "iconcache_1.db", false},                   {"?", "a", true},
      {"?", "", false},            {"?", "ab", false},                {"*", "", true},
      {"*", "é", true},            {"a*b*c", "aXbYbZc", true},        {"a*b*c", "aXbYbZ", false},
      {"*.rpm", ".rpm", true},     {"?é?", "AÉB", true},              {"x", "X", true},
  };
  for (auto& c : cas) EXPECT_EQ(correspond_motif_sans_casse(c.motif, c.nom), c.attendu) << c.motif << " " << c.nom;
  EXPECT_FALSE(correspond_motif(U"*.log", U"CBS.LOG"));  // case-significant on its own
}

TEST(Selection, DeuxCiblesDuMemeDossierEtFichierQuiEstUnDossier) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/a.txt", "aa");
  ecrire_fichier(d / "c/s/b.log", "bbb");
  GardeNettoyage garde;
  auto f = fichiers_des_emplacements({EmplacementDossier{d / "c", std::nullopt, 0, true}, EmplacementDossier{d / "c", "*.log", 0, true},
                                      EmplacementFichier{d / "c/a.txt"}, EmplacementFichier{d / "c/s"},
                                      EmplacementAbsent{}},
                                     garde);
  EXPECT_EQ(noms(f, d.chemin), (std::set<std::string>{"c/a.txt", "c/s/b.log"}));
  EXPECT_EQ(f.size(), 2u);
  std::uint64_t total = 0;
  for (auto& x : f) total += x.taille;
  EXPECT_EQ(total, 5u);
}

TEST(Selection, LiensEtPointsEnTete) {
  DossierTemporaire d;
  ecrire_fichier(d / "dehors/secret.txt", "s");
  ecrire_fichier(d / "c/.cache/x.txt", "x");
  ecrire_fichier(d / "c/.cache_fichier", "y");
  ecrire_fichier(d / "c/sous/.profond", "z");
  fs::create_directory_symlink(d / "dehors", d / "c/lien");
  fs::create_symlink(d / "dehors/secret.txt", d / "c/lien_fichier");
  fs::create_directory_symlink(d / "dehors", d / "lien_cible");
  GardeNettoyage garde;
  EXPECT_EQ(noms(parcourir_emplacement(d / "c", 0, std::nullopt, true), d.chemin),
            (std::set<std::string>{"c/.cache/x.txt", "c/.cache_fichier", "c/sous/.profond"}));
  EXPECT_EQ(noms(parcourir_emplacement(d / "c", 0, std::nullopt, false), d.chemin),
            (std::set<std::string>{"c/sous/.profond"}));
  // A target that is itself a link selects nothing, nor does a file target that is a link.
  EXPECT_TRUE(fichiers_des_emplacements({EmplacementDossier{d / "lien_cible", std::nullopt, 0, true}, EmplacementFichier{d / "c/lien_fichier"}},
                                        garde)
                  .empty());
}

TEST(Selection, Age) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/vieux.tmp", "v");
  ecrire_fichier(d / "c/neuf.tmp", "n");
  vieillir(d / "c/vieux.tmp", std::chrono::hours(48));
  auto infos = infos_chemin(d / "c/vieux.tmp", false);
  ASSERT_TRUE(infos);
  auto choisis = noms(parcourir_emplacement(d / "c", 86400, std::nullopt, true), d.chemin);
  if (infos->creation) {
    // Written two days ago but created just now: too young.
    EXPECT_TRUE(choisis.empty());
  } else {
    EXPECT_EQ(choisis, std::set<std::string>{"c/vieux.tmp"});
  }
  EXPECT_EQ(noms(parcourir_emplacement(d / "c", 0, std::nullopt, true), d.chemin).size(), 2u);
}

TEST(Selection, TailleChemins) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/a", std::string(100, 'a'));
  ecrire_fichier(d / "c/s/b", std::string(20, 'b'));
  ecrire_fichier(d / "dehors/gros", std::string(1000, 'g'));
  fs::create_directory_symlink(d / "dehors", d / "c/lien");
  fs::create_directory_symlink(d / "c", d / "lien_c");
  struct Cas {
    std::vector<fs::path> chemins;
    std::uint64_t attendu;
  };
  std::vector<Cas> cas = {
      {{d / "c"}, 120}, {{d / "c/a"}, 0}, {{d / "manquant"}, 0}, {{d / "lien_c"}, 0}, {{d / "c", d / "dehors"}, 1120},
  };
  for (auto& c : cas) EXPECT_EQ(taille_chemins(c.chemins), c.attendu);
}

TEST(Selection, EspaceLibreVolumes) {
  DossierTemporaire d;
  fs::create_directories(d / "a");
  fs::create_directories(d / "b");
  EXPECT_EQ(espace_libre_volumes({d / "manquant"}), 0u);
  auto un = espace_libre_volumes({d / "a"});
  EXPECT_GT(un, 0u);
  auto deux = espace_libre_volumes({d / "a", d / "b", d / "manquant"});
  // Same volume counted once (allow for other writers on the volume meanwhile).
  EXPECT_LT(deux, un + un / 2);
}

TEST(Selection, TailleDepuisSortie) {
  struct Cas {
    std::string texte, marqueur;
    std::optional<std::uint64_t> attendu;
  };
  std::vector<Cas> cas = {
      {"==> finished dry run: 3 candidates (disk space saved: 12,5 MiB)", "disk space saved:", 13107200},
      {"disk space saved: 42", "disk space saved:", 42},
      {"disk space saved: 1.5G", "disk space saved:", 0},
      {"disk space saved:   ", "disk space saved:", std::nullopt},
      {"rien ici", "disk space saved:", std::nullopt},
      {"Archived and active journals take up 2 GB in the file system.", "take up", 2147483648ull},
      {"take up 3 K", "take up", 3072},
      {"take up 1 TiB", "take up", 1099511627776ull},
      {"take up -5 MiB", "take up", 0},
      {"take up 1e30 GiB", "take up", 18446744073709551615ull},
      {"take up 7 octets", "take up", 7},
  };
  for (auto& c : cas) EXPECT_EQ(taille_depuis_sortie(c.texte, c.marqueur), c.attendu) << c.texte;
}

TEST(Selection, SupprimerDossiersVides) {
  DossierTemporaire d;
  fs::create_directories(d / "c/a/b/c");
  fs::create_directories(d / "c/plein");
  ecrire_fichier(d / "c/plein/garde.txt", "g");
  fs::create_directories(d / "dehors/vide");
  fs::create_directory_symlink(d / "dehors", d / "c/lien");
  supprimer_dossiers_vides(d / "c", 0, secondes_maintenant());
  EXPECT_TRUE(fs::exists(d / "c"));
  EXPECT_FALSE(fs::exists(d / "c/a"));
  EXPECT_TRUE(fs::exists(d / "c/plein/garde.txt"));
  EXPECT_TRUE(fs::exists(d / "dehors/vide"));
  EXPECT_TRUE(fs::is_symlink(d / "c/lien"));

  fs::create_directories(d / "r/recent");
  fs::create_directories(d / "r/vieux/sous");
  vieillir(d / "r/vieux/sous", std::chrono::hours(100));
  vieillir(d / "r/vieux", std::chrono::hours(100));
  supprimer_dossiers_vides(d / "r", 86400, secondes_maintenant());
  EXPECT_TRUE(fs::exists(d / "r/recent"));
  EXPECT_FALSE(fs::exists(d / "r/vieux"));
}

TEST(Selection, OutilDansPathEtSousDossiers) {
  DossierTemporaire d;
  ecrire_fichier(d / "bin/outil", "#!/bin/sh\n");
  fs::create_directories(d / "bin/dossier_outil");
  fs::create_directories(d / "bin2");
  fs::create_symlink(d / "bin/outil", d / "bin2/lien_outil");
  kvt_test::VariableTemporaire path("PATH", (d / "vide").string() + ":" + (d / "bin").string() + ":" +
                                                (d / "bin2").string());
  EXPECT_TRUE(chercher_dans_path("outil"));
  EXPECT_TRUE(chercher_dans_path("lien_outil"));
  EXPECT_FALSE(chercher_dans_path("dossier_outil"));
  EXPECT_FALSE(chercher_dans_path("outil.exe"));
  {
    kvt_test::VariableTemporaire sans("PATH", std::nullopt);
    EXPECT_FALSE(chercher_dans_path("outil"));
  }
  fs::create_directory_symlink(d / "bin", d / "lien_bin");
  std::set<std::string> sous;
  for (auto& p : sous_dossiers(d.chemin)) sous.insert(p.filename().string());
  EXPECT_EQ(sous, (std::set<std::string>{"bin", "bin2"}));
  EXPECT_TRUE(sous_dossiers(d / "manquant").empty());
}
