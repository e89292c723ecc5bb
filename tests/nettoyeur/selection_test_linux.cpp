// The selection on Linux: links are never followed, PATH is split at ':'.
#include "nettoyeur/selection.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Inside the walked folder, a link to a folder and a link to a file are never listed, so
// dehors/secret.txt never shows up. The last argument decides whether names starting with a dot
// right under the root are taken: false drops .cache and everything in it, as well as
// .cache_fichier, while sous/.profond, deeper down, stays in both walks.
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
  // The 0 is a minimum age in seconds, so files of any age are taken.
  EXPECT_EQ(noms(parcourir_emplacement(d / "c", 0, std::nullopt, true), d.chemin),
            (std::set<std::string>{"c/.cache/x.txt", "c/.cache_fichier", "c/sous/.profond"}));
  EXPECT_EQ(noms(parcourir_emplacement(d / "c", 0, std::nullopt, false), d.chemin),
            (std::set<std::string>{"c/sous/.profond"}));
  // A target that is itself a link selects nothing, nor does a file target that is a link.
  EXPECT_TRUE(fichiers_des_emplacements({EmplacementDossier{d / "lien_cible", std::nullopt, 0, true}, EmplacementFichier{d / "c/lien_fichier"}},
                                        garde)
                  .empty());
}

// taille_chemins adds up the bytes under the folders it is given. c gives 100 + 20 = 120, and the
// link inside c to dehors adds nothing. A plain file, a missing path and a link given directly
// each give 0. Two separate folders add up: 120 + 1000 = 1120.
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

TEST(Selection, SupprimerDossiersVides) {
  DossierTemporaire d;
  fs::create_directories(d / "c/a/b/c");
  fs::create_directories(d / "c/plein");
  ecrire_fichier(d / "c/plein/garde.txt", "g");
  fs::create_directories(d / "dehors/vide");
  fs::create_directory_symlink(d / "dehors", d / "c/lien");
  // The chain a/b/c empties bottom-up, and a removes with it. The root c itself stays, a folder
  // holding a file stays, and neither the link nor the empty folder behind it is touched.
  supprimer_dossiers_vides(d / "c", 0, secondes_maintenant());
  EXPECT_TRUE(fs::exists(d / "c"));
  EXPECT_FALSE(fs::exists(d / "c/a"));
  EXPECT_TRUE(fs::exists(d / "c/plein/garde.txt"));
  EXPECT_TRUE(fs::exists(d / "dehors/vide"));
  EXPECT_TRUE(fs::is_symlink(d / "c/lien"));

  fs::create_directories(d / "r/recent");
  fs::create_directories(d / "r/vieux/sous");
  // With a minimum age of 86400 s (one day), folders dated 100 h back are removed, while the
  // freshly made recent stays.
  vieillir(d / "r/vieux/sous", std::chrono::hours(100));
  vieillir(d / "r/vieux", std::chrono::hours(100));
  supprimer_dossiers_vides(d / "r", 86400, secondes_maintenant());
  EXPECT_TRUE(fs::exists(d / "r/recent"));
  EXPECT_FALSE(fs::exists(d / "r/vieux"));
}

// chercher_dans_path splits PATH at ':' and skips an entry that does not exist. It finds a regular
// file and a link to a file, but not a folder of that name or a name that is absent. With PATH
// unset it finds nothing.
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
  // sous_dossiers lists only real subfolders: the link lien_bin is left out, "vide" was never
  // created, and a missing folder gives an empty list.
  fs::create_directory_symlink(d / "bin", d / "lien_bin");
  std::set<std::string> sous;
  for (auto& p : sous_dossiers(d.chemin)) sous.insert(p.filename().string());
  EXPECT_EQ(sous, (std::set<std::string>{"bin", "bin2"}));
  EXPECT_TRUE(sous_dossiers(d / "manquant").empty());
}

TEST(Selection, Age) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/vieux.tmp", "v");
  ecrire_fichier(d / "c/neuf.tmp", "n");
  vieillir(d / "c/vieux.tmp", std::chrono::hours(48));
  // infos_chemin is used here only to learn whether this file system reports a creation time,
  // which decides the expected result below.
  auto infos = infos_chemin(d / "c/vieux.tmp", false);
  ASSERT_TRUE(infos);
  // vieux.tmp was written 48 h back, so a minimum age of 86400 s selects it only when the age
  // comes from the write time.
  auto choisis = noms(parcourir_emplacement(d / "c", 86400, std::nullopt, true), d.chemin);
  if (infos->creation) {
    // Written two days ago but created just now: too young.
    EXPECT_TRUE(choisis.empty());
  } else {
    EXPECT_EQ(choisis, std::set<std::string>{"c/vieux.tmp"});
  }
  // With no minimum age both files are taken, whatever times the file system keeps.
  EXPECT_EQ(noms(parcourir_emplacement(d / "c", 0, std::nullopt, true), d.chemin).size(), 2u);
}

// A tree of empty folders far deeper than a thread's stack holds calls (a folder made by a program, 16,000
// levels fit in a Windows path): emptied without running out of stack.
TEST(Selection, DossiersVidesTresProfonds) {
  constexpr int niveaux = 600;
  DossierTemporaire d;
  fs::create_directories(d / "c/plein");
  ecrire_fichier(d / "c/plein/garde.txt", "g");
  // Each level is made and opened relative to the previous folder's descriptor, so a long path is
  // never resolved, and at most two descriptors are open at a time.
  int fd = ::open((d / "c").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < niveaux; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
    const int sous = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(sous, 0);
    fd = sous;
  }
  ::close(fd);

  // On a thread of a small stack: a walk whose depth costs stack overflows it long before the last level.
  struct Appel {
    // The path reaches the thread through pthread_create's void* argument; the lambda captures
    // nothing, so it converts to the plain function pointer that pthread_create needs.
    fs::path dossier;
  } appel{d / "c"};
  pthread_attr_t attributs;
  ASSERT_EQ(pthread_attr_init(&attributs), 0);
  // 128 * 1024 = 131072 bytes of stack for the thread.
  ASSERT_EQ(pthread_attr_setstacksize(&attributs, 128 * 1024), 0);
  pthread_t fil;
  ASSERT_EQ(pthread_create(
                &fil, &attributs,
                [](void* a) -> void* {
                  supprimer_dossiers_vides(static_cast<Appel*>(a)->dossier, 0, secondes_maintenant());
                  return nullptr;
                },
                &appel),
            0);
  // Joining first makes sure the removal has finished before the tree is checked.
  ASSERT_EQ(pthread_join(fil, nullptr), 0);
  pthread_attr_destroy(&attributs);
  // The whole chain of 600 levels is gone, while the root c and the folder holding a file stay.
  EXPECT_FALSE(fs::exists(d / "c/d"));
  EXPECT_TRUE(fs::exists(d / "c/plein/garde.txt"));
}
