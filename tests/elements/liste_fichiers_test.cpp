/*
 * Tests lister_fichiers and compter_fichiers on temporary trees built by the support helpers. They
 * check which files and folders exclusions drop, and that the count always agrees with the list in
 * files and bytes. They check the depth-first order a read spread over several threads must
 * reproduce, what each entry reports, and what a missing root, a file root or a cancel flag give.
 * The helper marcher builds the expected order by a plain recursion on one thread. The same tree
 * helpers and the same expected lists recur in the platform-specific tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "commun/texte.h"
#include "elements/liste_fichiers.h"
#include "elements/liste_fichiers_essai.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::rels;

// An excluded name drops any file or folder of that name at any depth, ignoring case: "Cache"
// drops "Cache/c0", "sous/CACHE/c1" and the file "garde/Cache". A relative folder path is anchored
// at the root: "Service Worker/CacheStorage" drops s0 but keeps "Default/Service
// Worker/CacheStorage/s2". A relative file path, or a file name with a trailing slash, drops
// nothing.
TEST(ListeFichiers, Exclusions) {
  DossierTemporaire t;
  kvt_test::arbre(t.chemin);
  struct Cas {
    const char* nom;
    std::vector<std::string> exclusions;
    std::vector<std::string> attendus;
  };
  const std::vector<Cas> cas{
      {"sans exclusion", {},
       {"Cache/c0", "Default/Service Worker/CacheStorage/s2", "Service Worker/CacheStorage/s0",
        "Service Worker/ScriptCache/s1", "a.txt", "desktop.ini", "garde/Cache", "sous/CACHE/c1", "sous/garde.txt"}},
      {"nom de dossier partout, nom de fichier, chemin relatif",
       {"Cache", "Service Worker/CacheStorage", "DESKTOP.INI"},
       {"Default/Service Worker/CacheStorage/s2", "Service Worker/ScriptCache/s1", "a.txt", "sous/garde.txt"}},
      {"le chemin relatif d'un fichier n'exclut pas", {"sous/garde.txt", "a.txt/"},
       {"Cache/c0", "Default/Service Worker/CacheStorage/s2", "Service Worker/CacheStorage/s0",
        "Service Worker/ScriptCache/s1", "a.txt", "desktop.ini", "garde/Cache", "sous/CACHE/c1", "sous/garde.txt"}},
  };
  for (const auto& c : cas) {
    const auto liste = lister_fichiers(t.chemin, c.exclusions);
    EXPECT_EQ(rels(liste), c.attendus) << c.nom;
    // The count without the list: the same files, the same bytes.
    std::uint64_t octets = 0;
    for (const auto& f : liste) octets += f.taille;
    // The count walks the same tree without building the list, and must find the same number of
    // files and the same byte total.
    const CompteFichiers compte = compter_fichiers(t.chemin, c.exclusions);
    EXPECT_EQ(compte.fichiers, liste.size()) << c.nom;
    EXPECT_EQ(compte.octets, octets) << c.nom;
  }
  // With the flag already raised, the count stops before the root is read and reports zero files.
  const std::atomic<bool> arret{true};
  EXPECT_EQ(compter_fichiers(t.chemin, {}, &arret).fichiers, 0u) << "stopped before the first folder";
}

namespace {

// The walk of one thread, as the system gives each folder's entries: each folder's files, then its folders'
// from the last found to the first.
void marcher(const fs::path& dossier, const std::string& rel, const std::vector<std::string>& exclus,
             std::vector<std::string>& rels) {
  // Sub-folder names are held back so that all of the folder's own files are pushed first.
  std::vector<std::string> sous;
  for (const auto& e : fs::directory_iterator(dossier)) {
    const std::string nom = texte_chemin(e.path().filename());
    const std::string r = rel.empty() ? nom : rel + "/" + nom;
    if (e.is_directory()) {
      // Only folder names are checked, lowercased, so the exclusions given to marcher must already
      // be lowercase; files are never excluded here.
      if (std::find(exclus.begin(), exclus.end(), minuscules(nom)) == exclus.end()) sous.push_back(nom);
    } else {
      rels.push_back(r);
    }
  }
  // Walking the sub-folders from last to first must be the order lister_fichiers gives, since the
  // test compares the two lists item by item.
  for (auto it = sous.rbegin(); it != sous.rend(); ++it)
    marcher(dossier / chemin_utf8(*it), rel.empty() ? *it : rel + "/" + *it, exclus, rels);
}

}  // namespace

// A tree of many folders, read on several threads: listed in the order of one thread's walk, counted as
// listed, excluded folders left out at every depth; a cancel raised meanwhile ends both with no more.
TEST(ListeFichiers, GrandArbreLuSurPlusieursFils) {
  // There are 6 a × 5 b × 4 c folders, each with one f file, which makes 120 files, plus one
  // racine file per (a, b), which makes 30: 150 in all. The b == 3 branch is named "Cache" so that
  // exclusions can hit a folder deep in the tree.
  DossierTemporaire t;
  std::uint64_t n = 0;
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 5; ++b)
      for (int c = 0; c < 4; ++c) {
        const std::string d = fmt::format("a{}/{}/c{}", a, b == 3 ? std::string("Cache") : fmt::format("b{}", b), c);
        // Sizes are ++n % 97, running 1..96 then 0, so files differ in size; each racine{b}.dat
        // holds b bytes, so racine0.dat is empty.
        ecrire_fichier(t / d / fmt::format("f{}.txt", c), std::string(++n % 97, 'x'));
        if (c == 0) ecrire_fichier(t / fmt::format("a{}", a) / fmt::format("racine{}.dat", b), std::string(b, 'r'));
      }
  for (const std::vector<std::string>& exclusions : {std::vector<std::string>{}, std::vector<std::string>{"cache", "a2"}}) {
    std::vector<std::string> attendus;
    marcher(t.chemin, "", exclusions, attendus);
    // Excluding a2 removes 20 + 5 = 25 files, and excluding "cache" removes 4 in each of the other
    // 5 a folders, 20 more: 150 − 45 = 105.
    ASSERT_EQ(attendus.size(), exclusions.empty() ? 150u : 105u);
    std::uint64_t octets = 0;
    for (const auto& f : lister_fichiers(t.chemin, exclusions)) octets += f.taille;
    // The read is repeated so that an order depending on thread timing would show up as a
    // mismatch.
    for (int essai = 0; essai < 5; ++essai) {
      EXPECT_EQ(kvt_test::rels_dans_l_ordre(lister_fichiers(t.chemin, exclusions)), attendus);
      const CompteFichiers compte = compter_fichiers(t.chemin, exclusions);
      EXPECT_EQ(compte.fichiers, attendus.size());
      EXPECT_EQ(compte.octets, octets);
    }
    // The flag is raised at an unknown moment, maybe before either call starts. Only bounds are
    // checked: the count is at most the whole, and the list is a prefix of the whole.
    std::atomic<bool> arret{false};
    std::thread annulation([&] { arret = true; });
    const CompteFichiers coupe = compter_fichiers(t.chemin, exclusions, &arret);
    const auto liste_coupee = kvt_test::rels_dans_l_ordre(lister_fichiers(t.chemin, exclusions, &arret));
    annulation.join();
    EXPECT_LE(coupe.fichiers, attendus.size());
    // What a cancel leaves is where the whole list begins.
    ASSERT_LE(liste_coupee.size(), attendus.size());
    // With the cut list as the first range, std::equal checks that it is a prefix of attendus.
    EXPECT_TRUE(std::equal(liste_coupee.begin(), liste_coupee.end(), attendus.begin()));
  }
}

TEST(ListeFichiers, EntreesDecrites) {
  DossierTemporaire t;
  ecrire_fichier(t / "d/été 🎉.txt", "12345");
  // The write date is put 400 days back so that the reported mtime is not simply the time of
  // writing.
  const auto quand = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(t / "d/été 🎉.txt", quand);
  auto liste = lister_fichiers(t.chemin, {});
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].rel, "d/été 🎉.txt");
  EXPECT_EQ(liste[0].chemin, t.chemin / "d" / chemin_utf8("été 🎉.txt"));
  EXPECT_EQ(liste[0].taille, 5u);
  EXPECT_FALSE(liste[0].en_ligne);
  const auto date = kvt_test::date_ecriture(liste[0].chemin);
  ASSERT_TRUE(date);
  // The expected mtime keeps nanoseconds only to whole 100 ns: 123456789 ns gives 1234567 × 100 =
  // 123456700, or 0.1234567 s added to the seconds.
  const double attendu = static_cast<double>(date->secondes) + (date->nanosecondes / 100) * 100 / 1e9;
  EXPECT_DOUBLE_EQ(liste[0].mtime, attendu);
  // mtime is counted in seconds since 1970, so any date this recent is above 1e9.
  EXPECT_GT(liste[0].mtime, 1e9);
}

// A write date a year before 1970 is reported as 0, not as a negative mtime.
TEST(ListeFichiers, DateAvant1970DonneZero) {
  DossierTemporaire t;
  ecrire_fichier(t / "vieux", "x");
  ASSERT_TRUE(kvt_test::fixer_dates(t / "vieux", std::nullopt, {-86400 * 365, 0}));
  auto liste = lister_fichiers(t.chemin, {});
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0].mtime, 0.0);
}

TEST(ListeFichiers, OrdreEnProfondeur) {
  DossierTemporaire t;
  ecrire_fichier(t / "x/1/a", "");
  ecrire_fichier(t / "x/1/b", "");
  ecrire_fichier(t / "x/2/c", "");
  ecrire_fichier(t / "x/f", "");
  ecrire_fichier(t / "racine", "");
  const auto ordre = kvt_test::rels_dans_l_ordre(lister_fichiers(t.chemin, {}));
  ASSERT_EQ(ordre.size(), 5u);
  // A folder's own files come before those of its sub-folders; each sub-tree is contiguous.
  EXPECT_EQ(ordre[0], "racine");
  EXPECT_EQ(ordre[1], "x/f");
  auto pos = [&](const std::string& r) { return std::find(ordre.begin(), ordre.end(), r) - ordre.begin(); };
  // Files of one sub-folder sit next to each other in the list.
  EXPECT_EQ(std::abs(pos("x/1/a") - pos("x/1/b")), 1);
}

// A missing root, a root that is a file, or a flag already raised gives an empty list; a flag
// present but lowered lists both "f" and "d/g".
TEST(ListeFichiers, CheminAbsentFichierOuAnnule) {
  DossierTemporaire t;
  ecrire_fichier(t / "f", "x");
  ecrire_fichier(t / "d/g", "x");
  std::atomic<bool> leve{true}, baisse{false};
  struct Cas {
    const char* nom;
    fs::path dossier;
    const std::atomic<bool>* annuler;
    std::size_t attendus;
  };
  const std::vector<Cas> cas{
      {"absent", t / "absent", nullptr, 0},
      {"un fichier", t / "f", nullptr, 0},
      {"annulé d'avance", t.chemin, &leve, 0},
      {"drapeau baissé", t.chemin, &baisse, 2},
  };
  for (const auto& c : cas) EXPECT_EQ(lister_fichiers(c.dossier, {}, c.annuler).size(), c.attendus) << c.nom;
}

// Files kept out by identity: whatever the name they were given by, they are neither listed nor counted;
// another file of the same size, or the same name elsewhere, is.
TEST(ListeFichiers, FichiersEcartesParIdentite) {
  DossierTemporaire t;
  kvt_test::telechargements(t.chemin);
  // A hard link outside Downloads gives another name to the same file as facture.pdf.
  fs::create_hard_link(t / "Downloads/facture.pdf", t / "autre-nom.pdf");
  // An excluded path matches by file identity: a second hard-link name excludes facture.pdf. A
  // missing path excludes nothing. A same-named file in "sous", or a file of the same size, stays
  // listed.
  const std::vector<kvt_test::CasEcartes> cas{
      {"aucun", {}, {"Mots de passe Chrome.csv", "facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"par son chemin", {t / "Downloads/Mots de passe Chrome.csv"},
       {"facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"par un autre nom du même fichier", {t / "autre-nom.pdf"},
       {"Mots de passe Chrome.csv", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
      {"absent", {t / "absent.csv"},
       {"Mots de passe Chrome.csv", "facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
  };
  kvt_test::verifier_ecartes(t / "Downloads", cas);
}
