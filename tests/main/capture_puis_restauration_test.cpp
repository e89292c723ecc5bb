/*
 * Runs the built program end to end: it captures a fake old profile with --essai-capture, then
 * restores the migration folder into another profile with --essai-restaurer, and checks the
 * printed lines and files. Every profile file gets the same fixed modification time, so the tests
 * can check that restored copies keep it. The restore is run twice, to show what a second run
 * copies and how name clashes get the next free name.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plateforme/fichiers.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

// The fractional second lets the 1e-3 check below tell whether sub-second times survive the copy.
constexpr double date_profil = 1600000000.5;


struct Lancement {
  int code = -1;
  // The program's output, split into lines, for exact line matches.
  std::vector<std::string> lignes;
};
Lancement lancer(const std::vector<std::string>& arguments) {
  auto e = kvt_test::executer_programme(arguments);
  return {e.code, e.lignes()};
}

bool a_la_ligne(const Lancement& e, const std::string& ligne) {
  return std::find(e.lignes.begin(), e.lignes.end(), ligne) != e.lignes.end();
}

void fichier(const fs::path& p, const std::string& contenu) {
  ecrire_fichier(p, contenu);
  fixer_date_ecriture(p, date_profil);
}

}  // namespace

// The folder of a test capture restored into another profile: files at their places with their times, an
// existing different file kept, a file altered in the folder after the capture listed as damaged.
TEST(CaptureRestauration, DossierDUneCaptureDEssai) {
  kvt_test::FauxProgrammes faux;
  DossierTemporaire sorties, temporaire, t;
  kvt_test::VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
  // The program's temporary files go under a folder the test removes.
  kvt_test::VariableTemporaire var_tmp("TMPDIR", temporaire.chemin.string());
  const fs::path ancien = t / "Marie";
  fichier(ancien / "Desktop/note.txt", "note du bureau");
  fichier(ancien / "Documents/lettre.txt", "Bonjour");
  fichier(ancien / "Documents/Compta/2024.csv", "a;b\r\n1;2\r\n");
  fichier(ancien / "Pictures/photo.jpg", "JPEG");
  fichier(ancien / "AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper", "image");

  const fs::path a = t / "migration";
  auto capture = lancer({"--essai-capture", ancien.string(), a.string(), "ABCD-EFGH"});
  ASSERT_EQ(capture.code, 0);
  ASSERT_TRUE(fs::exists(a / "manifest.json")) << ::testing::PrintToString(capture.lignes);
  // Altered after the capture (same size).
  fichier(a / "fichiers/Documents/Compta/2024.csv", "a;b\r\n3;4\r\n");

  const fs::path nouveau = t / "Nouveau";
  // The new profile already has a different lettre.txt: it must be kept, and the captured one
  // written beside it.
  fichier(nouveau / "Documents/lettre.txt", "Lettre du nouveau PC");
  auto restauration = lancer({"--essai-restaurer", a.string(), nouveau.string(), "ABCD-EFGH"});
  ASSERT_EQ(restauration.code, 0);
  const std::string n = nouveau.string();
  for (const std::string& ligne : {"  Fichiers — Bureau : 1 fichier(s) copié(s) dans " + n + "/Desktop",
                                  "  Fichiers — Documents : 2 fichier(s) copié(s) dans " + n + "/Documents",
                                  "  Fichiers — Images : 1 fichier(s) copié(s) dans " + n + "/Pictures",
                                  std::string("  abîmés : [\"fichiers/Documents/Compta/2024.csv\"]"),
                                  "  rapport : " + (a / "rapport-essai.html").string()})
    EXPECT_TRUE(a_la_ligne(restauration, ligne)) << ligne << "\n" << ::testing::PrintToString(restauration.lignes);
  EXPECT_TRUE(std::any_of(restauration.lignes.begin(), restauration.lignes.end(), [&](const std::string& l) {
    return l.starts_with("  Fond d'écran : copié dans " + n + "/Pictures/Fond d'écran (migration)/");
  })) << ::testing::PrintToString(restauration.lignes);
  EXPECT_TRUE(restauration.lignes.back().ends_with(" — 0 erreur(s)")) << restauration.lignes.back();

  // Every copy, including the damaged CSV, keeps the profile's modification time.
  for (const char* f : {"Desktop/note.txt", "Documents/lettre (migré).txt", "Documents/Compta/2024.csv",
                        "Pictures/photo.jpg"}) {
    ASSERT_TRUE(attributs_fichier(nouveau / f)) << f;
    EXPECT_NEAR(attributs_fichier(nouveau / f)->mtime, date_profil, 1e-3) << f;
  }
  EXPECT_EQ(lire_fichier(nouveau / "Documents/lettre.txt"), "Lettre du nouveau PC");
  EXPECT_EQ(lire_fichier(nouveau / "Documents/lettre (migré).txt"), "Bonjour");
  EXPECT_TRUE(fs::exists(a / "fiche-essai.html"));

  // Again: nothing copied; the new PC's letter changed since takes the next free name.
  fichier(nouveau / "Documents/lettre.txt", "Lettre du nouveau PC, modifiée");
  auto encore = lancer({"--essai-restaurer", a.string(), nouveau.string(), "ABCD-EFGH"});
  EXPECT_TRUE(a_la_ligne(encore, "  Fichiers — Bureau : 0 fichier(s) copié(s) dans " + n + "/Desktop"));
  EXPECT_TRUE(a_la_ligne(encore, "  Fichiers — Documents : 1 fichier(s) copié(s) dans " + n + "/Documents"));
  EXPECT_EQ(lire_fichier(nouveau / "Documents/lettre (migré 2).txt"), "Bonjour");
}
