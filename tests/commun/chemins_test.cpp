/*
 * Tests the path helpers: comparing two paths and testing whether one lies under another, taking a
 * path's last name, joining relative text onto a base with a check of each component, creating
 * folders, setting a file's last-write time, and listing a folder. Most tests run a table of cases
 * through one call and put the input into the failure message. Paths are turned back into UTF-8
 * text with '/' so that one expected string holds on every system. Temporary folders and file
 * reads and writes come from the test support helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "commun/chemins.h"
#include "plateforme/flux_fichier.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// A path as UTF-8 text with '/' between its names, whatever separator the system put.
std::string generique(const fs::path& chemin) {
  std::string texte = texte_chemin(chemin);
  // Only backslashes are changed, so text that already uses '/' passes through as it is.
  std::replace(texte.begin(), texte.end(), '\\', '/');
  return texte;
}

}  // namespace

// Letter case is ignored, accented capitals included, and so are trailing and doubled separators;
// '\' and '/' are not taken as equal, and a name that merely begins another one differs from it.
TEST(Chemins, MemeChemin) {
  struct Cas {
    const char* a;
    const char* b;
    bool meme;
  };
  const Cas cas[] = {
      {"C:\\Data\\", "c:\\data", true},
      {"C:\\Data", "C:/Data", false},
      {"C:\\Users\\\\", "c:\\users", true},
      {"/home/Élodie/", "/home/élodie", true},
      {"/home/bob", "/home/bobby", false},
  };
  for (const auto& c : cas) EXPECT_EQ(meme_chemin(chemin_utf8(c.a), chemin_utf8(c.b)), c.meme) << c.a << " / " << c.b;
}

// A path lies under a prefix only at a name boundary, so Bob2 and Bobby are not under Bob; a path
// also counts as under itself.
TEST(Chemins, SousChemin) {
  struct Cas {
    const char* chemin;
    const char* prefixe;
    bool dessous;
  };
  const Cas cas[] = {
      {"C:\\Users\\Bob", "C:\\Users\\Bob\\", true},
      {"C:\\Users\\Bob2", "C:\\Users\\Bob", false},
      {"C:\\Users\\Bobby", "C:\\Users\\Bob", false},
      {"C:\\Users\\Bob\\Documents", "c:/users/bob/", true},
      {"C:\\Users", "C:\\Users\\Bob", false},
      {"/home/ÉLODIE/Images", "/home/élodie", true},
      {"/tmp/x", "/tmp/x", true},
  };
  for (const auto& c : cas)
    EXPECT_EQ(sous_chemin(chemin_utf8(c.chemin), chemin_utf8(c.prefixe)), c.dessous) << c.chemin << " / " << c.prefixe;
}

// The last name is kept and a trailing separator is skipped; a root, a path ending in '..', and an
// empty path come back whole.
TEST(Chemins, CheminTexte) {
  struct Cas {
    fs::path chemin;
    std::string attendu;
  };
  const Cas cas[] = {
      {"/home/bob/", "bob"},
      {"/home/bob/notes.txt", "notes.txt"},
      {"/", "/"},
      {"/home/..", "/home/.."},
      {"relatif", "relatif"},
      {"", ""},
      {chemin_utf8("/home/Élodie/été.jpg"), "été.jpg"},
  };
  for (const auto& c : cas) EXPECT_EQ(chemin_texte(c.chemin), c.attendu) << texte_chemin(c.chemin);
}

// Doubled separators collapse and a leading '/' is dropped, but a trailing one is kept; '.' and
// names that only contain '..' pass through.
TEST(Chemins, JoindreCheminRelatif) {
  struct Cas {
    std::string relatif;
    std::string attendu;
  };
  const Cas cas[] = {
      {"fichiers/Documents/a.txt", "/base/fichiers/Documents/a.txt"},
      {"a//b/", "/base/a/b/"},
      {"/a", "/base/a"},
      {"", "/base/"},  // one empty component: one separator
      {"./a", "/base/./a"},
      {"a..b/..c/d..", "/base/a..b/..c/d.."},
      {"Élodie/été.jpg", "/base/Élodie/été.jpg"},
  };
  for (const auto& c : cas) {
    auto r = joindre_chemin_relatif("/base", c.relatif);
    ASSERT_TRUE(r.ok()) << c.relatif << " : " << r.texte_erreur();
    EXPECT_EQ(generique(*r), c.attendu) << c.relatif;
  }
  // A base that already ends in a separator does not produce a doubled one.
  EXPECT_EQ(generique(*joindre_chemin_relatif("/base/", "a")), "/base/a");
}

// Unlike joindre_chemin_relatif, this call returns a path directly, treats '\' as a separator as
// well, and drops empty components and trailing separators, so empty or separator-only text gives
// back the base itself.
TEST(Chemins, JoindreRelatif) {
  struct Cas {
    fs::path base;
    std::string relatif;
    fs::path attendu;
  };
  const std::vector<Cas> cas{
      {"/b", "un//deux\\trois/", "/b/un/deux/trois"},
      {"/b/Local", "Packages\\Microsoft.MicrosoftStickyNotes_8wekyb3d8bbwe\\LocalState",
       "/b/Local/Packages/Microsoft.MicrosoftStickyNotes_8wekyb3d8bbwe/LocalState"},
      {"/b", "", "/b"},
      {"/b", "\\\\/", "/b"},
      {"/b", "/Vidéos", chemin_utf8("/b/Vidéos")},
  };
  for (const auto& c : cas) EXPECT_EQ(generique(joindre_relatif(c.base, c.relatif)), generique(c.attendu)) << c.relatif;
}

TEST(Chemins, DefautComposant) {
  using D = DefautComposant;
  struct Cas {
    std::string composant;
    // The libre column turns some refusals off, but '..', NUL, separators, drive colons and device
    // names are refused under both rule sets.
    D strict;  // every refusal made
    D libre;   // empty and ".", any text, a final dot or space let pass
  };
  const std::vector<Cas> cas{
      {"photo.jpg", D::Aucun, D::Aucun},
      {"Élodie", D::Aucun, D::Aucun},
      {"", D::Vide, D::Aucun},
      {".", D::Point, D::Aucun},
      {"..", D::Parent, D::Parent},
      {"...", D::FinPointOuEspace, D::PointsEtEspaces},
      {".. ", D::FinPointOuEspace, D::PointsEtEspaces},
      {". .", D::FinPointOuEspace, D::PointsEtEspaces},
      {"a..", D::FinPointOuEspace, D::Aucun},
      {"..a", D::Aucun, D::Aucun},
      {"a\xFF" "b", D::TexteInvalide, D::Aucun},
      {std::string("a\0b", 3), D::Nul, D::Nul},
      {"a\tb", D::Controle, D::Aucun},
      {"a\\b", D::Separateur, D::Separateur},
      {"a/b", D::Separateur, D::Separateur},
      {"C:", D::Lecteur, D::Lecteur},
      {"f.txt:flux", D::Lecteur, D::Lecteur},
      {"nom ", D::FinPointOuEspace, D::Aucun},
      {"CON", D::Peripherique, D::Peripherique},
      {"com1.txt", D::Peripherique, D::Peripherique},
      {"CON.", D::FinPointOuEspace, D::Peripherique},
  };
  // With the final dot allowed, "CON." shows up as a device name; the strict rules report its
  // final dot instead, and "..." moves from a final-dot fault to PointsEtEspaces.
  const ReglesComposant libre{.vide_ou_point = true, .texte_libre = true, .fin_point_ou_espace = true};
  for (const auto& c : cas) {
    EXPECT_EQ(defaut_composant(c.composant), c.strict) << c.composant;
    EXPECT_EQ(defaut_composant(c.composant, libre), c.libre) << c.composant;
  }
}

// Every refusal starts with the same phrase and then names the fault; '..' is refused even where
// it would stay inside the base, as in a/../b.
TEST(Chemins, JoindreCheminRelatifRefuse) {
  struct Cas {
    std::string relatif;
    std::string dans_texte;
  };
  const Cas cas[] = {
      {"..", "« .. »"},
      {"a/../../etc/passwd", "« .. »"},
      {"a/..", "« .. »"},
      {"C:", "nom de lecteur"},
      {"a/C:/Windows", "nom de lecteur"},
      {"fichier.txt:flux", "nom de lecteur"},
      {"\\\\serveur\\partage", "barre oblique inverse"},
      {"a/..\\..\\b", "barre oblique inverse"},
      {"\\Windows", "barre oblique inverse"},
      {std::string("..\0/x", 4), "caractère nul"},
      // Names that Windows takes for the folder itself or its parent.
      {"a/.. /b", "« ..  » désigne le dossier ou son parent"},
      {"a/.../b", "« ... » désigne le dossier ou son parent"},
  };
  for (const auto& c : cas) {
    auto r = joindre_chemin_relatif("/base", c.relatif);
    ASSERT_FALSE(r.ok()) << c.relatif;
    EXPECT_NE(r.texte_erreur().find("Chemin relatif refusé"), std::string::npos) << r.texte_erreur();
    EXPECT_NE(r.texte_erreur().find(c.dans_texte), std::string::npos) << r.texte_erreur();
  }
  // The full message quotes the input between « » and gives the reason in parentheses.
  EXPECT_EQ(joindre_chemin_relatif("/base", "a/../b").texte_erreur(),
            "Chemin relatif refusé : « a/../b » (le composant « .. » remonte hors du dossier).");
  // Outside text is shown without its control characters.
  EXPECT_EQ(joindre_chemin_relatif("/base", "x\n/C:").texte_erreur(),
            "Chemin relatif refusé : « x\xEF\xBF\xBD/C: » (nom de lecteur dans « C: »).");
}

// Creating a folder that already exists, a name with an accent, or the temporary folder itself all
// succeed, and each returns the path given, trailing separator included.
TEST(Chemins, CreerDossier) {
  kvt_test::DossierTemporaire d;
  // Empty path: success, nothing made.
  auto vide = creer_dossier(fs::path());
  ASSERT_TRUE(vide.ok());
  EXPECT_TRUE(vide->empty());

  struct Cas {
    fs::path dossier;
  };
  const Cas cas[] = {{d / "a/b/c"}, {d / "a/b/c"}, {d / "été/"}, {d.chemin}};
  for (const auto& c : cas) {
    auto r = creer_dossier(c.dossier);
    ASSERT_TRUE(r.ok()) << r.texte_erreur();
    EXPECT_EQ(*r, c.dossier);
    EXPECT_TRUE(fs::is_directory(c.dossier));
  }
}

// A regular file in the way makes creation fail, both under it and at its own name; the message
// begins with the path and carries the system error number.
TEST(Chemins, CreerDossierEchoue) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "fichier", "x");
  auto r = creer_dossier(d / "fichier/sous");
  ASSERT_FALSE(r.ok());
  const std::string debut = "Impossible de créer " + texte_chemin(d / "fichier/sous") + " : ";
  EXPECT_EQ(r.texte_erreur().substr(0, debut.size()), debut) << r.texte_erreur();
  EXPECT_NE(r.texte_erreur().find("(os error "), std::string::npos) << r.texte_erreur();

  auto r2 = creer_dossier(d / "fichier");
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.texte_erreur().rfind("Impossible de créer " + texte_chemin(d / "fichier") + " : ", 0), 0u);
}

namespace {

using namespace std::chrono;

// The last-write time to 100 ns (the standard library reads whole seconds only on some systems).
double date_modif(const fs::path& p) {
  auto lu = taille_et_date(p);
  // A file that cannot be read gives -1, which no expected time in the table matches.
  return lu ? lu->mtime : -1;
}

void mettre_date(const fs::path& p, long long secondes) {
  // The seconds count is taken as system-clock time and converted to the file clock before it is
  // set.
  fs::last_write_time(p, file_clock::from_sys(sys_seconds(seconds(secondes))));
}

}  // namespace

// Each case first resets the file's time to 1600000000; fractions down to a quarter second are
// kept, zero, negative, NaN, infinite and too-large times are refused, and the content is never
// changed.
TEST(Chemins, FixerDateModif) {
  kvt_test::DossierTemporaire d;
  struct Cas {
    double secondes;
    double attendu;  // 0: file left untouched
  };
  const Cas cas[] = {
      {1700000000.0, 1700000000.0},
      {1700000000.25, 1700000000.25},
      {1.5, 1.5},
      {0.0, 0},
      {-5.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
      {1e15, 0},  // past the year 30828
  };
  for (const auto& c : cas) {
    auto f = d / "f.txt";
    kvt_test::ecrire_fichier(f, "contenu");
    mettre_date(f, 1600000000);
    fixer_date_modif(f, c.secondes);
    // An expected 0 is replaced by the reset time, which is what a refused time must leave in
    // place.
    EXPECT_NEAR(date_modif(f), c.attendu ? c.attendu : 1600000000.0, 1e-6) << c.secondes;
    EXPECT_EQ(kvt_test::lire_fichier(f), "contenu");
  }
  // A missing file is not created.
  fixer_date_modif(d / "absent.txt", 1700000000.0);
  EXPECT_FALSE(fs::exists(d / "absent.txt"));
}

TEST(Chemins, CheminsDuDossier) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "a", "");
  kvt_test::ecrire_fichier(d / "b", "");
  fs::create_directory(d / "c");
  auto listing = ouvrir_listing(d.chemin);
  ASSERT_TRUE(listing.ok());
  std::vector<std::string> vus;
  while (auto p = chemins_du_dossier(*listing)) vus.push_back(texte_chemin(p->filename()));
  // Entries come back in no set order, hence the sort before comparing.
  std::sort(vus.begin(), vus.end());
  EXPECT_EQ(vus, (std::vector<std::string>{"a", "b", "c"}));
  // An exhausted listing keeps returning nothing, and opening a missing folder fails.
  EXPECT_FALSE(chemins_du_dossier(*listing).has_value());
  EXPECT_FALSE(ouvrir_listing(d / "absent").ok());
}
