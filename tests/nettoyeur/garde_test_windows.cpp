#include "nettoyeur/garde.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;

// Windows names ignore case: a protected folder stays protected however its path is written.
TEST(GardeWindows, TableDesDossiers) {
  kvt_test::DossierTemporaire d;
  fs::create_directories(d / "profil/AppData/Local/Temp");
  fs::create_directories(d / "Documents/Factures");
  kvt_test::ecrire_fichier(d / "fichier.txt", "x");
  GardeNettoyage garde = construire_garde({d / "profil", d / "profil/AppData/Local", d / "Documents"});
  struct Cas {
    fs::path chemin;
    bool attendu;
  };
  const std::vector<Cas> cas = {
      {d / "profil", false},
      {d / "PROFIL", false},
      {d / "profil/AppData/Local/Temp", true},
      {d / "PROFIL/APPDATA/LOCAL/TEMP", true},
      {d / "profil/AppData", false},
      {d / "Profil/appdata/local", false},
      {d.chemin, false},
      {d / "manquant", false},
      {d / "fichier.txt", false},
      {d / "documents", false},
      {d / "Documents/Factures", true},
      {fs::path(L"C:\\"), false},  // root of a volume
  };
  for (const auto& c : cas) EXPECT_EQ(dossier_nettoyable(c.chemin, garde), c.attendu) << texte_chemin(c.chemin);
}

// The system's own form of a folder's path, whatever the case and the ".." it was written with; a path that
// does not exist stays as it was written, lower-cased.
TEST(GardeWindows, CheminFinalDuSysteme) {
  kvt_test::DossierTemporaire d;
  fs::create_directories(d / "Profil/Sous");
  const std::string final = chemin_final(d / "Profil");
  EXPECT_EQ(final.rfind("\\\\?\\", 0), 0u) << final;
  EXPECT_EQ(chemin_final(d / "PROFIL"), final);
  EXPECT_EQ(chemin_final(d / "profil/Sous/.."), final);
  EXPECT_EQ(chemin_final(fs::path(L"C:\\Nulle\\Part")), "c:\\nulle\\part");
}

// A protected folder reached through a junction on the way is the protected folder; what lies below it
// through the same junction is not.
TEST(GardeWindows, JonctionSurLeChemin) {
  kvt_test::DossierTemporaire d;
  fs::create_directories(d / "racine/Windows/Temp");
  fs::create_directories(d / "ordinaire");
  ASSERT_TRUE(kvt_test::creer_jonction(d / "racine", d / "Lien"));
  ASSERT_TRUE(kvt_test::creer_jonction(d / "ordinaire", d / "jonction"));
  GardeNettoyage garde = construire_garde({d / "racine/Windows"});
  EXPECT_EQ(chemin_final(d / "Lien/Windows"), chemin_final(d / "racine/windows"));
  struct Cas {
    fs::path chemin;
    bool attendu;
  };
  const std::vector<Cas> cas = {
      {d / "Lien/Windows", false},
      {d / "LIEN/WINDOWS", false},
      {d / "Lien/Windows/Temp", true},
      {d / "Lien", false},        // a junction
      {d / "jonction", false},    // a junction to an ordinary folder
      {d / "jonction\\", false},  // the same, written with a separator at its end
      {d / "ordinaire", true},
  };
  for (const auto& c : cas) EXPECT_EQ(dossier_nettoyable(c.chemin, garde), c.attendu) << texte_chemin(c.chemin);
}
