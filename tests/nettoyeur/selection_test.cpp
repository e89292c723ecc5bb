/*
 * Tests the parts of the file selection that behave the same on every system: case-insensitive
 * wildcard matching, gathering the files of several locations into one list, adding up free space
 * over volumes, and reading a size printed after a marker in a tool's output. Most tests are a
 * table of cases run through one function, and each failure prints the input that broke.
 */
#include "nettoyeur/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "nettoyeur/selection_cas.h"
#include "plateforme/processus.h"
#include "plateforme/suppression.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::noms;
using kvt_test::vieillir;

// The cases fix the wildcard rules: * takes any run, even an empty one, ? takes exactly one
// character (so "?" fails on "" and on "ab"), the whole name must match ("CBS.log.old" fails
// "*.log"), and case folding reaches past ASCII ("?é?" matches "AÉB").
TEST(Selection, Motifs) {
  struct Cas {
    std::string motif, nom;
    bool attendu;
  };
  // In "a*b*c" against "aXbYbZc" the second * has to span "YbZ", running past a later "b" to reach
  // the final "c".
  std::vector<Cas> cas = {
      {"*.log", "CBS.LOG", true},  {"*.log", "CBS.log.old", false},   {"thumbcache_*.db", "thumbcache_256.db", true},
      {"thumbcache_*.db", "iconcache_1.db", false},                   {"?", "a", true},
      {"?", "", false},            {"?", "ab", false},                {"*", "", true},
      {"*", "é", true},            {"a*b*c", "aXbYbZc", true},        {"a*b*c", "aXbYbZ", false},
      {"*.rpm", ".rpm", true},     {"?é?", "AÉB", true},              {"x", "X", true},
  };
  for (auto& c : cas) EXPECT_EQ(correspond_motif_sans_casse(c.motif, c.nom), c.attendu) << c.motif << " " << c.nom;
  // correspond_motif takes UTF-32 strings and compares characters exactly.
  EXPECT_FALSE(correspond_motif(U"*.log", U"CBS.LOG"));  // case-significant on its own
}

// The same files are named by up to three locations: the whole folder, the folder filtered on
// *.log, and a file location. A folder given as a file location and an absent location add
// nothing.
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
  // The set alone would hide duplicates; the size of 2 proves each file comes out only once.
  EXPECT_EQ(f.size(), 2u);
  std::uint64_t total = 0;
  for (auto& x : f) total += x.taille;
  // Sizes are byte counts: "aa" gives 2 and "bbb" gives 3, so 5 holds only if each file is counted
  // once.
  EXPECT_EQ(total, 5u);
}

TEST(Selection, EspaceLibreVolumes) {
  DossierTemporaire d;
  fs::create_directories(d / "a");
  fs::create_directories(d / "b");
  // A missing path contributes 0 instead of failing.
  EXPECT_EQ(espace_libre_volumes({d / "manquant"}), 0u);
  auto un = espace_libre_volumes({d / "a"});
  EXPECT_GT(un, 0u);
  // Both folders share one volume: with un at 10 GB, counting it twice would give about 20 GB,
  // over the 15 GB bound.
  auto deux = espace_libre_volumes({d / "a", d / "b", d / "manquant"});
  // Same volume counted once (allow for other writers on the volume meanwhile).
  EXPECT_LT(deux, un + un / 2);
}

// The number after the marker is read with a comma decimal (12,5 MiB = 12.5 × 1048576 = 13107200),
// binary units (2 GB = 2 × 2^30, 3 K = 3072), and bytes for a bare number or an unknown word.
// "1.5G" and a negative give 0, an overflow stops at 2^64 − 1, and nothing after the marker or no
// marker gives no value.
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
