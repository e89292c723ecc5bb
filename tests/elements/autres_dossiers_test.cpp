/*
 * Tests how folders outside the known locations are offered. chercher_autres_dossiers lists the
 * subfolders of one root and skips excluded names, plain files, empty folders and folders that
 * contain a covered path. It appends each folder once to the catalogue, sorted without case.
 * Folders holding programs or earlier captures are added unticked. The file also checks
 * element_autre_dossier's id, note and prefix, contient_executable, the drives chosen by
 * lecteurs_a_parcourir, and the AppData elements with their registry keys.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "elements/autres_dossiers.h"
#include "plateforme/registre.h"
#include "plateforme/volumes.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::VariableTemporaire;

namespace {

std::vector<std::string> noms(const std::vector<Element>& catalogue) {
  std::vector<std::string> n;
  for (const auto& e : catalogue) n.push_back(e.nom);
  return n;
}

}  // namespace

TEST(AutresDossiers, DossiersProposes) {
  DossierTemporaire t;
  const fs::path r = t / "racine";
  ecrire_fichier(r / "zeta/a", "a");
  ecrire_fichier(r / "Alpha/a", "a");
  ecrire_fichier(r / "beta/bin/outil.Dll", "MZ");
  ecrire_fichier(r / "$Corbeille/a", "a");
  ecrire_fichier(r / ".git/a", "a");
  ecrire_fichier(r / "OneDrive - Bureau/a", "a");
  ecrire_fichier(r / "PROGRAM FILES/a", "a");
  ecrire_fichier(r / "Desktop/a", "a");
  ecrire_fichier(r / "Contient/Documents redirigés/a", "a");
  ecrire_fichier(r / "fichier", "a");
  fs::create_directories(r / "vide");

  struct Cas {
    const char* nom;
    std::span<const std::string_view> exclusions;
    std::vector<fs::path> couverts;
    std::vector<std::string> attendus;
  };
  // At a drive root "PROGRAM FILES" is excluded, and "Contient" is dropped because it holds the
  // covered path, matched even though that path is written "contient". In a profile "Desktop" is
  // excluded instead. "$Corbeille", ".git", "OneDrive - Bureau", the file and the empty "vide" are
  // never offered.
  const std::vector<Cas> cas{
      {"racine de lecteur", exclusions_racine_lecteur(), {r / "contient/Documents redirigés"},
       {"Alpha", "beta", "Desktop", "zeta"}},
      {"dossier de profil", exclusions_profil(), {}, {"Alpha", "beta", "Contient", "PROGRAM FILES", "zeta"}},
  };
  for (const auto& c : cas) {
    std::vector<Element> catalogue;
    chercher_autres_dossiers(r, c.exclusions, c.couverts, catalogue);
    EXPECT_EQ(noms(catalogue), c.attendus) << c.nom;
    // Scanning the same root again offers nothing more.
    chercher_autres_dossiers(r, c.exclusions, c.couverts, catalogue);
    EXPECT_EQ(noms(catalogue), c.attendus) << c.nom;
  }
  std::vector<Element> catalogue;
  chercher_autres_dossiers(r, exclusions_profil(), {}, catalogue);
  auto beta = std::find_if(catalogue.begin(), catalogue.end(), [](auto& e) { return e.nom == "beta"; });
  ASSERT_NE(beta, catalogue.end());
  // beta holds outil.Dll, found whatever the case of its extension, so it is offered unticked with
  // the note naming its parent.
  EXPECT_FALSE(beta->coche);
  EXPECT_EQ(beta->note, fmt::format("Dans {} — Contient un logiciel : à réinstaller plutôt qu'à copier.", texte_chemin(r)));
  // The first entry, Alpha, has no program and is ticked.
  EXPECT_TRUE(catalogue.front().coche);
}

// A disk that holds earlier captures (the technician's, plugged in before the catalogue is made): they are
// offered, never ticked.
TEST(AutresDossiers, AutresMigrationsNonCochees) {
  DossierTemporaire t;
  const fs::path r = t / "racine";
  ecrire_fichier(r / "Migration_PC-1_anne_2026-11-02/manifest.json", "{}");
  ecrire_fichier(r / "migration_pc-2_paul_2026-12-01/fichiers/a", "a");  // interrupted: no manifest yet
  ecrire_fichier(r / "Sauvegardes/Client Martin/manifest.json", "{}");
  ecrire_fichier(r / "Sauvegardes/notes.txt", "a");
  ecrire_fichier(r / "Photos/manifest.json.txt", "a");
  ecrire_fichier(r / "Photos/2024/manifest.json/a", "a");
  ecrire_fichier(r / "Projets/Migration_serveur.odt", "a");
  std::vector<Element> catalogue;
  chercher_autres_dossiers(r, exclusions_racine_lecteur(), {}, catalogue);
  std::vector<std::pair<std::string, bool>> coches;
  for (const auto& e : catalogue) coches.emplace_back(e.nom, e.coche);
  // A folder with manifest.json directly inside or one level down, or whose name starts with
  // migration_ in any case, is unticked. A manifest.json.txt file, a folder named manifest.json
  // deeper down, or a file named Migration_… does not count.
  const std::vector<std::pair<std::string, bool>> attendus{{"Migration_PC-1_anne_2026-11-02", false},
                                                           {"migration_pc-2_paul_2026-12-01", false},
                                                           {"Photos", true},
                                                           {"Projets", true},
                                                           {"Sauvegardes", false}};
  EXPECT_EQ(coches, attendus);
}

TEST(AutresDossiers, ElementDUnDossier) {
  struct Cas {
    fs::path dossier;
    std::string note;
    std::string nom, note_attendue, slug;
  };
  // The name is the last component, or the path itself for "/". The note is "Dans " plus the
  // parent, and for "/" the parent is empty. A given note is appended after " — ".
  const std::vector<Cas> cas{
      {chemin_utf8("/données/Mes Photos (2019)"), "", "Mes Photos (2019)", "Dans /données", "autres/Mes-Photos-2019_"},
      {chemin_utf8("/données/Été"), "à voir", "Été", "Dans /données — à voir", "autres/Été_"},
      {"/", "", "/", "Dans ", "autres/_"},
  };
  for (const auto& c : cas) {
    Element e = element_autre_dossier(c.dossier, c.note, true);
    // 16 characters: "autre." followed by 10 hex characters of the digest.
    EXPECT_EQ(e.id.size(), 16u) << c.dossier;
    EXPECT_TRUE(e.id.starts_with("autre.")) << c.dossier;
    EXPECT_EQ(e.nom, c.nom);
    EXPECT_EQ(e.note, c.note_attendue);
    EXPECT_EQ(e.cat, "Autres dossiers et disques");
    EXPECT_EQ(e.origine, texte_chemin(c.dossier));
    ASSERT_EQ(e.sources.size(), 1u);
    EXPECT_EQ(e.sources[0].chemin, c.dossier);
    // The prefix is "autres/", the slug, "_" and the id without "autre.". For example "Été" gives
    // "autres/Été_" followed by those 10 characters.
    EXPECT_EQ(e.sources[0].prefixe, c.slug + e.id.substr(6));
  }
  // Same folder, other letter case: same id. The digest is that of the lower-cased path text.
  EXPECT_EQ(element_autre_dossier("/Data/Photos", "", true).id, element_autre_dossier("/data/PHOTOS", "", true).id);
  EXPECT_NE(element_autre_dossier("/data/photos", "", true).id, element_autre_dossier("/data/photo", "", true).id);
  // b3sum of the 12 bytes "/data/photos"
  EXPECT_EQ(element_autre_dossier("/Data/Photos", "", true).id, "autre.dc789bdb42");
}

TEST(AutresDossiers, ContientExecutable) {
  DossierTemporaire t;
  // A folder whose name ends in .dll counts as a program file, while a.exe.txt does not. A missing
  // path and a path to a file both give false.
  ecrire_fichier(t / "dossier/lib.dll/x", "");       // a folder whose name ends in .dll counts
  ecrire_fichier(t / "texte/a.exe.txt", "");
  struct Cas {
    fs::path dossier;
    bool attendu;
  };
  const std::vector<Cas> cas{
      {t / "dossier", true}, {t / "texte", false}, {t / "absent", false}, {t / "texte/a.exe.txt", false}};
  for (const auto& c : cas) EXPECT_EQ(contient_executable(c.dossier), c.attendu) << c.dossier;

  // Past 400 entries read, a program file is not seen.
  DossierTemporaire u;
  // {:03} names the files 000.txt to 449.txt.
  for (int i = 0; i < 450; ++i) ecrire_fichier(u / fmt::format("{:03}.txt", i), "");
  EXPECT_FALSE(contient_executable(u.chemin));
}

TEST(AutresDossiers, LecteursAParcourir) {
  auto g = fixer_fournisseur_volumes({[] {
                                        // Only fixed drives are kept, so the removable E and the
                                        // network F never appear.
                                        return std::vector<Lecteur>{{'C', "C:\\", TypeLecteur::Fixe},
                                                                    {'D', "D:\\", TypeLecteur::Fixe},
                                                                    {'E', "E:\\", TypeLecteur::Amovible},
                                                                    {'F', "F:\\", TypeLecteur::Reseau},
                                                                    {'G', "G:\\", TypeLecteur::Fixe}};
                                      },
                                      nullptr});
  struct Cas {
    std::optional<std::string> system_drive;
    std::vector<fs::path> attendus;
  };
  // The drive named by SystemDrive is left out, and C: when the variable is unset.
  const std::vector<Cas> cas{
      {"C:", {"D:\\", "G:\\"}},
      {std::nullopt, {"D:\\", "G:\\"}},
      {"D:", {"C:\\", "G:\\"}},
  };
  for (const auto& c : cas) {
    VariableTemporaire v("SystemDrive", c.system_drive);
    EXPECT_EQ(lecteurs_a_parcourir(), c.attendus) << c.system_drive.value_or("(absent)");
  }
}

TEST(AutresDossiers, DossiersAppData) {
  DossierTemporaire t;
  const fs::path p = t / "bob";
  // Mozilla, Adobe, the hidden .dot, Temp and Packages are not offered, nor is the file in
  // Roaming. Remaining folders are sorted without case, Roaming before Local, which gives the ids
  // appdata.R.Abc, appdata.R.bcd and appdata.L.Abc.
  for (const char* d : {"Roaming/Mozilla", "Roaming/.dot", "Roaming/Adobe", "Roaming/bcd", "Roaming/Abc",
                        "Local/Abc", "Local/Temp", "Local/Packages"})
    fs::create_directories(p / "AppData" / d);
  ecrire_fichier(p / "AppData/Roaming/fichier.txt", "x");

  struct Cas {
    bool profil_courant;
    bool registre_lisible;
    std::vector<std::string> registre_abc;
  };
  const std::vector<Cas> cas{
      {true, true, {"HKCU\\Software\\ABC"}},
      {true, false, {}},
      {false, true, {}},
  };
  for (const auto& c : cas) {
    bool lisible = c.registre_lisible;
    // The provider receives a key path and a view, and returns subkey names or an Erreur.
    auto g = fixer_fournisseur_registre({[lisible](std::string_view, VueRegistre) -> Resultat<std::vector<std::string>> {
                                           if (!lisible) return Erreur{"refusé"};
                                           return std::vector<std::string>{"Ab", "ABC", "abc"};
                                         },
                                         nullptr});
    std::vector<Element> catalogue;
    ajouter_elements_appdata(p, c.profil_courant, catalogue);
    std::vector<std::string> ids;
    for (const auto& e : catalogue) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"appdata.R.Abc", "appdata.R.bcd", "appdata.L.Abc"}));
    ASSERT_EQ(catalogue.size(), 3u);
    // For the current profile with a readable registry, only the first name equal to the folder's
    // ignoring case, ABC, is kept under HKCU\Software. The note then starts with "Dossier et
    // registre".
    EXPECT_EQ(catalogue[0].registre, c.registre_abc);
    EXPECT_EQ(catalogue[0].note.starts_with("Dossier et registre"), !c.registre_abc.empty());
    EXPECT_TRUE(catalogue[2].registre.empty());
    // The Local element gets no registry key, "  (Local)" after its name, the prefix
    // appdata/local/Abc, 21 exclusions, and is unticked.
    EXPECT_EQ(catalogue[2].nom, "Abc  (Local)");
    EXPECT_EQ(catalogue[2].sources.at(0).prefixe, "appdata/local/Abc");
    EXPECT_EQ(catalogue[2].exclusions.size(), 21u);
    EXPECT_FALSE(catalogue[2].coche);
  }
}
