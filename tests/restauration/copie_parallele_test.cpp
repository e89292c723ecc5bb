// An element of many small files is restored on a few threads: each file is checked, counted, named and
// journalled as a copy one file at a time would do it.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include "commun/empreinte.h"
#include "elements/liste_fichiers.h"
#include "plateforme/fichiers.h"
#include "restauration/copie.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

struct BancCopieParallele {
  DossierTemporaire migration;
  DossierTemporaire cible;
  Controle controle;
  Progression progression;
  ContexteCopie contexte;

  BancCopieParallele() {
    contexte.dossier = migration.chemin;
    contexte.controle = &controle;
    contexte.progression = &progression;
  }
  // A file of the migration folder with its digest in controle.json.
  void source(const std::string& rel, const std::string& contenu, double mtime = 1600000000.5) {
    ecrire_fichier(migration / rel, contenu);
    fixer_date_ecriture(migration / rel, mtime);
    controle[rel] = empreinte_hex(std::string_view(contenu));
  }
  // `n` small files under "fichiers/Documents", in five sub-folders.
  void sources(int n) {
    for (int i = 0; i < n; ++i)
      source("fichiers/Documents/s" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt",
             std::string(static_cast<std::size_t>(i * 37 % 3000), static_cast<char>('a' + i % 26)));
  }
};

std::vector<std::string> fichiers_sous(const fs::path& dossier) {
  std::vector<std::string> n;
  for (const auto& e : fs::recursive_directory_iterator(dossier))
    if (!e.is_directory()) n.push_back(fs::relative(e.path(), dossier).generic_string());
  std::sort(n.begin(), n.end());
  return n;
}

// The order in which a copy of the element meets its files.
std::vector<std::string> ordre_du_listage(const fs::path& migration, const std::vector<std::string>& rels) {
  std::vector<std::string> ordre;
  for (const auto& f : lister_fichiers(migration / "fichiers/Documents", {})) {
    const std::string rel = "fichiers/Documents/" + f.rel;
    if (std::find(rels.begin(), rels.end(), rel) != rels.end()) ordre.push_back(rel);
  }
  return ordre;
}

}  // namespace

// A file of the migration folder changed since the capture (same size, other bytes) is restored and
// reported damaged, small or large, whether the element's files go one at a time or side by side.
TEST(CopieParallele, FichierChangeDepuisLaCaptureSignaleAbime) {
  struct Cas {
    const char* nom;
    int petits;  // other small files of the element
  };
  const Cas cas[] = {{"un à la fois", 3}, {"côte à côte", 200}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BancCopieParallele b;
    b.sources(c.petits);
    const std::string petit = std::string(8192, 'p');
    const std::string grand(3 * 1024 * 1024 + 1, 'g');
    b.source("fichiers/Documents/s1/petit.bin", petit);
    b.source("fichiers/Documents/s2/grand.bin", grand);
    // One byte changed in each, the size kept.
    std::string petit_change = petit, grand_change = grand;
    petit_change[100] = 'X';
    grand_change[2 * 1024 * 1024 + 7] = 'X';
    ecrire_fichier(b.migration / "fichiers/Documents/s1/petit.bin", petit_change);
    ecrire_fichier(b.migration / "fichiers/Documents/s2/grand.bin", grand_change);

    auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
    EXPECT_FALSE(bilan.annule);
    EXPECT_EQ(bilan.copies, static_cast<std::uint64_t>(c.petits + 2));
    const std::vector<std::string> abimes{"fichiers/Documents/s1/petit.bin", "fichiers/Documents/s2/grand.bin"};
    EXPECT_EQ(b.contexte.abimes, ordre_du_listage(b.migration.chemin, abimes));
    EXPECT_EQ(lire_fichier(b.cible / "Documents/s1/petit.bin"), petit_change);
    EXPECT_EQ(lire_fichier(b.cible / "Documents/s2/grand.bin"), grand_change);
    EXPECT_TRUE(b.progression.journal.lire().empty());
  }
}

// Many small files into a folder where some are already there: identical ones are left and counted,
// different ones keep their place and the copies take free names; nothing of the user is replaced. A
// second restore finds every file in place but those two, which take one more free name.
TEST(CopieParallele, DejaLaEtNomsLibres) {
  BancCopieParallele b;
  b.sources(200);
  b.source("fichiers/Documents/s0/a.txt", "nouveau a");
  b.source("fichiers/Documents/s0/a (migré).txt", "nouveau a migré");
  // Already restored: same size and time.
  ecrire_fichier(b.cible / "Documents/s3/f3.txt", lire_fichier(b.migration / "fichiers/Documents/s3/f3.txt"));
  fixer_date_ecriture(b.cible / "Documents/s3/f3.txt", 1600000000.5);
  // The user's own files under the names the copies want.
  ecrire_fichier(b.cible / "Documents/s0/a.txt", "à l'utilisateur");
  ecrire_fichier(b.cible / "Documents/s4/f4.txt", "autre contenu de l'utilisateur");

  auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  EXPECT_FALSE(bilan.annule);
  EXPECT_EQ(bilan.copies, 201u);  // all but the one already there
  EXPECT_EQ(lire_fichier(b.cible / "Documents/s0/a.txt"), "à l'utilisateur");
  EXPECT_EQ(lire_fichier(b.cible / "Documents/s4/f4.txt"), "autre contenu de l'utilisateur");
  EXPECT_EQ(lire_fichier(b.cible / "Documents/s4/f4 (migré).txt"), lire_fichier(b.migration / "fichiers/Documents/s4/f4.txt"));
  // "a.txt" and "a (migré).txt" of the migration folder both land, whichever goes first.
  std::multiset<std::string> s0;
  for (const auto& e : fs::directory_iterator(b.cible / "Documents/s0"))
    if (e.path().filename().string().starts_with("a ") || e.path().filename() == "a.txt")
      s0.insert(lire_fichier(e.path()));
  EXPECT_EQ(s0, (std::multiset<std::string>{"nouveau a", "nouveau a migré", "à l'utilisateur"}));
  EXPECT_TRUE(b.contexte.abimes.empty());
  for (const auto& f : fichiers_sous(b.cible.chemin)) EXPECT_FALSE(f.ends_with(".kvtpart")) << f;

  // Again: the files that took a free name are copied once more, and "a (migré).txt" too unless its own
  // copy took that name first (the other one then went to "a (migré 2).txt").
  const bool migre_a_sa_place = lire_fichier(b.cible / "Documents/s0/a (migré).txt") == "nouveau a migré";
  const std::uint64_t attendues = migre_a_sa_place ? 2 : 3;
  const auto avant = fichiers_sous(b.cible.chemin);
  bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  EXPECT_EQ(bilan.copies, attendues);
  EXPECT_EQ(fichiers_sous(b.cible.chemin).size(), avant.size() + attendues);
}

// Two copies of one folder that want the same final name at once (the one a file takes beside the
// user's own, and the same name of another file) never share a partial file: each lands whole.
TEST(CopieParallele, DeuxCopiesVersLeMemeNom) {
  BancCopieParallele b;
  constexpr int dossiers = 60;
  for (int i = 0; i < dossiers; ++i) {
    const std::string d = "fichiers/Documents/d" + std::to_string(i) + "/";
    b.source(d + "a.txt", "copie de a " + std::to_string(i));
    b.source(d + "a (migré).txt", "copie de a (migré) " + std::to_string(i) + std::string(100, 'm'));
    ecrire_fichier(b.cible / ("Documents/d" + std::to_string(i) + "/a.txt"), "à l'utilisateur");
  }
  auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  EXPECT_FALSE(bilan.annule);
  EXPECT_EQ(bilan.copies, 2u * dossiers);
  EXPECT_EQ(bilan.echecs, 0u) << bilan.raison.value_or("");
  EXPECT_TRUE(b.contexte.abimes.empty());
  for (int i = 0; i < dossiers; ++i) {
    std::multiset<std::string> contenus;
    for (const auto& e : fs::directory_iterator(b.cible / ("Documents/d" + std::to_string(i)))) {
      EXPECT_FALSE(e.path().string().ends_with(".kvtpart")) << e.path();
      contenus.insert(lire_fichier(e.path()));
    }
    EXPECT_EQ(contenus, (std::multiset<std::string>{"à l'utilisateur", "copie de a " + std::to_string(i),
                                                    "copie de a (migré) " + std::to_string(i) +
                                                        std::string(100, 'm')}))
        << i;
  }
}

// Stopped while the copies go side by side: the element is cancelled, no partial file stays, and every
// file under its final name is whole.
TEST(CopieParallele, Annulation) {
  BancCopieParallele b;
  b.sources(300);
  std::atomic<int> blocs{0};
  b.contexte.apres_bloc = [&](const fs::path&, std::uint64_t) {
    if (++blocs == 60) b.progression.annuler = true;
  };
  auto bilan = copier_element(b.contexte, "fichiers/Documents", b.cible / "Documents", false);
  EXPECT_TRUE(bilan.annule);
  EXPECT_LT(bilan.copies, 300u);
  for (const auto& f : fichiers_sous(b.cible.chemin)) {
    EXPECT_FALSE(f.ends_with(".kvtpart")) << f;
    EXPECT_EQ(lire_fichier(b.cible / f), lire_fichier(b.migration / "fichiers" / f)) << f;
  }
}
