#include "nettoyeur/garde.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::VariableTemporaire;

TEST(Garde, CheminFinalResoutLesLiensEtIgnoreLaCasse) {
  DossierTemporaire d;
  fs::create_directories(d / "Vrai/Sous");
  fs::create_directory_symlink(d / "Vrai", d / "lien");
  EXPECT_EQ(chemin_final(d / "lien/Sous"), chemin_final(d / "Vrai/Sous"));
  EXPECT_EQ(chemin_final(d / "VRAI"), chemin_final(d / "vrai"));  // missing: the path itself, lower-cased
  EXPECT_EQ(chemin_final("/Nulle/Part"), "/nulle/part");
}

TEST(Garde, TableDesDossiers) {
  DossierTemporaire d;
  fs::create_directories(d / "profil/AppData/Local/Temp");
  fs::create_directories(d / "racine/Windows/Temp");
  fs::create_directories(d / "racine/Lien_cible");
  fs::create_directories(d / "Documents/Factures");
  fs::create_directory_symlink(d / "racine/Windows", d / "racine/Lien");
  fs::create_directory_symlink(d / "racine/Lien_cible", d / "jonction");
  kvt_test::ecrire_fichier(d / "fichier.txt", "x");
  GardeNettoyage garde = construire_garde({d / "profil", d / "profil/AppData/Local", d / "racine/Windows",
                                           d / "Documents"});
  struct Cas {
    fs::path chemin;
    bool attendu;
  };
  std::vector<Cas> cas = {
      {d / "profil", false},                     // protected
      {d / "PROFIL", false},                     // missing on a case-sensitive system: not a folder
      {d / "profil/AppData/Local/Temp", true},   // below a protected folder
      {d / "profil/AppData", false},             // holds a protected folder
      {d.chemin, false},                         // ancestor of every protected folder
      {d / "racine/Windows", false},
      {d / "racine/Lien", false},                // a link
      {d / "racine/Lien/Temp", true},            // through a link, resolves to an unprotected folder
      {d / "racine/Lien/.", false},              // through a link, resolves to a protected folder
      {d / "jonction", false},                   // a link to an ordinary folder
      {d / "jonction/", false},                  // the same link, written with a separator at its end
      {d / "jonction/.", false},
      {d / "profil/AppData/Local/Temp/", true},
      {d / "manquant", false},
      {d / "fichier.txt", false},
      {d / "Documents", false},                  // known folder
      {d / "Documents/Factures", true},
      {"/", false},                              // root of a volume
      {"/proc", false},                          // root of a volume
  };
  for (auto& c : cas) EXPECT_EQ(dossier_nettoyable(c.chemin, garde), c.attendu) << c.chemin;
}

TEST(Garde, EnsembleProtegeSousLinuxEtDossiersConnus) {
  DossierTemporaire d;
  fs::path maison = d / "maison";
  fs::create_directories(maison / ".config");
  fs::create_directories(maison / ".cache/vignettes");
  fs::create_directories(maison / ".local/share/Corbeille");
  fs::create_directories(maison / "Bureau");
  fs::create_directories(maison / "Téléchargements/vieux");
  kvt_test::ecrire_fichier(maison / ".config/user-dirs.dirs",
                           "# généré\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
                           "XDG_TEMPLATES_DIR=\"$HOME/Modèles\"\n");
  fs::create_directories(d / "OneDrive");
  VariableTemporaire home("HOME", maison.string());
  VariableTemporaire userprofile("USERPROFILE", std::nullopt);
  VariableTemporaire onedrive("OneDrive", (d / "OneDrive").string());

  auto connus = dossiers_connus_utilisateur();
  for (auto attendu : {maison / "Bureau", maison / "Téléchargements", maison / "Documents", d / "OneDrive"})
    EXPECT_NE(std::find(connus.begin(), connus.end(), attendu), connus.end()) << attendu;
  EXPECT_EQ(std::find(connus.begin(), connus.end(), maison / "Modèles"), connus.end());

  auto dossiers = dossiers_proteges_environnement();
  for (fs::path attendu : {fs::path("/"), fs::path("/home"), fs::path("/usr"), fs::path("/etc"), fs::path("/var"),
                           fs::path("/opt"), fs::path("/boot"), maison, maison / ".config", maison / ".local/share",
                           fs::path(".")})
    EXPECT_NE(std::find(dossiers.begin(), dossiers.end(), attendu), dossiers.end()) << attendu;

  GardeNettoyage garde = construire_garde(dossiers);
  struct Cas {
    fs::path chemin;
    bool attendu;
  };
  std::vector<Cas> cas = {
      {maison, false},
      {maison / ".config", false},
      {maison / ".local", false},
      {maison / ".local/share", false},
      {maison / ".local/share/Corbeille", true},
      {maison / ".cache", true},
      {maison / ".cache/vignettes", true},
      {maison / "Bureau", false},
      {maison / "Téléchargements", false},
      {maison / "Téléchargements/vieux", true},
      {d / "OneDrive", false},
      {"/usr", false},
      {"/etc", false},
      {fs::current_path(), false},  // USERPROFILE unset: the current folder
  };
  for (auto& c : cas) EXPECT_EQ(dossier_nettoyable(c.chemin, garde), c.attendu) << c.chemin;
}
