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
