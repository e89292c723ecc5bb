/*
 * Runs the built program twice to check the capture-then-restore path end to end:
 * "--essai-capture" turns a small profile (desktop note, document, picture, themes wallpaper) into
 * a migration folder, then "--essai-linux" restores that folder into a fresh home. The restore
 * runs against the fake programs, with their outputs sent to a temporary folder and GNOME named as
 * the desktop. It runs once with KVT_TOUT unset and once with it set, so both the files-only
 * restore and the full restore are covered.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/support.h"

using kvt_test::contient;

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;
using kvt_test::VariableTemporaire;

namespace {

// Runs the program itself; its standard output as lines.
std::vector<std::string> programme(const std::vector<std::string>& arguments, int& code) {
  // Only the exit code and the standard output lines are kept; the error output is dropped.
  auto e = kvt_test::executer_programme(arguments);
  code = e.code;
  return e.lignes();
}

}  // namespace

// A folder made by "--essai-capture" from a Windows-like profile, then restored by "--essai-linux".
TEST(EssaiLinux, DossierDeEssaiCapture) {
  DossierTemporaire t;
  ecrire_fichier(t / "Marie/Desktop/note.txt", "note du bureau");
  ecrire_fichier(t / "Marie/Documents/lettre.txt", "Bonjour");
  ecrire_fichier(t / "Marie/Pictures/photo.jpg", "jpeg");
  ecrire_fichier(t / "Marie/AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper", "image");
  int code = -1;
  // The restore below is given the same code "ABCD-EFGH" that the capture used.
  auto capture = programme({"--essai-capture", (t / "Marie").string(), (t / "dest").string(), "ABCD-EFGH"}, code);
  ASSERT_EQ(code, 0) << ::testing::PrintToString(capture);

  // Files are expected in both passes, but the wallpaper line only when KVT_TOUT is set, as
  // checked by comparing it with tout.
  for (bool tout : {false, true}) {
    kvt_test::FauxProgrammes faux;
    DossierTemporaire sorties, maison;
    VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
    VariableTemporaire bureau("XDG_CURRENT_DESKTOP", "GNOME");
    VariableTemporaire var_tout("KVT_TOUT", tout ? std::optional<std::string>("1") : std::nullopt);
    auto e = programme({"--essai-linux", (t / "dest").string(), maison.chemin.string(), "ABCD-EFGH"}, code);
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(e.empty());
    EXPECT_TRUE(e[0].starts_with("Distribution : ")) << e[0];
    for (const auto& l : {"  Fichiers — Bureau : 1 fichier(s) copié(s) dans ~/Desktop",
                          "  Fichiers — Documents : 1 fichier(s) copié(s) dans ~/Documents",
                          "  Fichiers — Images : 1 fichier(s) copié(s) dans ~/Pictures"})
      EXPECT_TRUE(contient(e, l)) << l << "\n" << ::testing::PrintToString(e);
    EXPECT_EQ(contient(e, "  Fond d'écran : appliqué"), tout) << ::testing::PrintToString(e);
    // The last line lists damaged paths and errors, and both must be empty in each pass.
    EXPECT_EQ(e.back(), "  abîmés : [] ; erreurs : []");
    EXPECT_EQ(lire_fichier(maison / "Documents/lettre.txt"), "Bonjour");
    EXPECT_EQ(lire_fichier(maison / "Desktop/note.txt"), "note du bureau");
    // The report page goes into the migration folder, not into the home.
    EXPECT_TRUE(fs::is_regular_file(t / "dest/rapport-linux-essai.html"));
  }
}
