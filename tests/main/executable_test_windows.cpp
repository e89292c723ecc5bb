// The Windows program itself, started from this test (CreateProcess) with its outputs on pipes: the test
// runs it was built for reach the caller, in UTF-8, with arguments split as the system splits them.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "elements/catalogue.h"
#include "elements/controle.h"
#include "elements/element.h"
#include "elements/manifeste.h"
#include "plateforme/fichiers.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::contient;
using kvt_test::DossierTemporaire;
using kvt_test::Execution;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

constexpr double date_profil = 1600000000.5;

void fichier(const fs::path& p, const std::string& contenu) {
  ecrire_fichier(p, contenu);
  fixer_date_ecriture(p, date_profil);
}

bool a_la_ligne(const Execution& e, const std::string& ligne) {
  const auto l = e.lignes();
  return std::find(l.begin(), l.end(), ligne) != l.end();
}

bool ligne_commencant_par(const Execution& e, const std::string& debut) {
  const auto l = e.lignes();
  return std::any_of(l.begin(), l.end(), [&](const std::string& x) { return x.starts_with(debut); });
}

// A path below `p` from UTF-8 text (a narrow literal would be read in the ANSI code page).
fs::path sous(const fs::path& p, std::string_view rel) { return p / chemin_utf8(rel); }

std::string natif(const fs::path& p) { return texte_natif_chemin(p); }

// A capture of an old disk's profile also takes the folders at the root of its drive: the test's profile must
// sit on a drive whose root holds only the system's folders (Wine's Z: is this machine's whole tree).
::testing::AssertionResult seuls_les_elements_du_profil(const fs::path& profil) {
  for (const auto& e : catalogue_elements(profil, OrigineProfil::AncienDisque))
    if (e.coche && e.cat == cat_autres) return ::testing::AssertionFailure() << "hors du profil : " << e.nom;
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ExecutableWindows, EssaiSansModeNeDitRien) {
  const std::vector<std::string> cas[] = {
      {"--essai-inconnu"}, {"--essai"}, {"--essai-"}, {"--essai-Linux", "A", "B"}, {"--essaiX"},
  };
  for (const auto& arguments : cas) {
    Execution e = kvt_test::executer_programme(arguments);
    EXPECT_EQ(e.code, 1) << arguments[0];
    EXPECT_EQ(e.sortie, "") << arguments[0];
    EXPECT_EQ(e.erreurs, "") << arguments[0];
  }
}

// A small profile captured into a migration folder, then restored into another profile: both runs print
// their lines (UTF-8, accents included) to the pipes, the files land with their times. The folders' names
// hold spaces, accents and a character outside the ANSI code page: the arguments reach the program whole.
TEST(ExecutableWindows, CapturePuisRestauration) {
  DossierTemporaire t;
  const fs::path ancien = t / "Ancien profil é ☃";
  fichier(ancien / "Desktop/note.txt", "note du bureau");
  fichier(ancien / "Documents/lettre.txt", "Bonjour");
  fichier(ancien / "Documents/Compta/2024.csv", "a;b\r\n1;2\r\n");
  ASSERT_TRUE(seuls_les_elements_du_profil(ancien));

  const fs::path a = t / "migration à tester";
  const Execution capture = kvt_test::executer_programme({"--essai-capture", natif(ancien), natif(a), "ABCD-EFGH"});
  ASSERT_EQ(capture.code, 0) << capture.sortie << capture.erreurs;
  EXPECT_TRUE(a_la_ligne(capture, "Capture terminée : 2 élément(s)")) << capture.sortie;
  EXPECT_TRUE(ligne_commencant_par(capture, "  [Fichiers] Documents — ")) << capture.sortie;
  EXPECT_TRUE(a_la_ligne(capture, "  31 o / 31 o — 0 erreur(s)")) << capture.sortie;
  ASSERT_TRUE(fs::exists(a / "manifest.json")) << capture.sortie;
  EXPECT_EQ(lire_fichier(a / "fichiers/Documents/Compta/2024.csv"), "a;b\r\n1;2\r\n");

  const fs::path nouveau = t / "Nouveau profil ☃";
  fichier(nouveau / "Documents/lettre.txt", "Lettre du nouveau PC");
  const Execution restauration =
      kvt_test::executer_programme({"--essai-restaurer", natif(a), natif(nouveau), "ABCD-EFGH"});
  ASSERT_EQ(restauration.code, 0) << restauration.sortie << restauration.erreurs;
  EXPECT_TRUE(a_la_ligne(restauration, "  rapport : " + natif(a / "rapport-essai.html"))) << restauration.sortie;
  for (const char* dossier : {"Desktop", "Documents"})
    EXPECT_TRUE(a_la_ligne(restauration, std::string(dossier) == "Desktop"
                                             ? "  Fichiers — Bureau : 1 fichier(s) copié(s) dans " + natif(nouveau / dossier)
                                             : "  Fichiers — Documents : 2 fichier(s) copié(s) dans " +
                                                   natif(nouveau / dossier)))
        << restauration.sortie;
  EXPECT_EQ(restauration.lignes().back(), "  31 o / 31 o — 0 erreur(s)") << restauration.sortie;
  EXPECT_EQ(lire_fichier(nouveau / "Desktop/note.txt"), "note du bureau");
  EXPECT_EQ(lire_fichier(nouveau / "Documents/lettre.txt"), "Lettre du nouveau PC");
  EXPECT_EQ(lire_fichier(sous(nouveau, "Documents/lettre (migré).txt")), "Bonjour");
  EXPECT_EQ(lire_fichier(nouveau / "Documents/Compta/2024.csv"), "a;b\r\n1;2\r\n");
  ASSERT_TRUE(attributs_fichier(nouveau / "Documents/Compta/2024.csv"));
  EXPECT_NEAR(attributs_fichier(nouveau / "Documents/Compta/2024.csv")->mtime, date_profil, 1e-3);
  EXPECT_TRUE(fs::exists(a / "fiche-essai.html"));
}

// A destination that cannot be made (a file stands in its way): code 1 and nothing printed but the
// measured elements.
TEST(ExecutableWindows, CaptureVersUnDossierImpossible) {
  DossierTemporaire t;
  fichier(t / "profil/Documents/lettre.txt", "Bonjour");
  ASSERT_TRUE(seuls_les_elements_du_profil(t / "profil"));
  ecrire_fichier(t / "obstacle", "");
  const Execution e =
      kvt_test::executer_programme({"--essai-capture", natif(t / "profil"), natif(t / "obstacle/migration")});
  EXPECT_EQ(e.code, 1) << e.sortie;
  EXPECT_FALSE(fs::exists(t / "obstacle/migration"));
  for (const auto& l : e.lignes()) EXPECT_TRUE(l.starts_with("  [")) << l;
}

namespace {

// Holds a file open from this process as another program would, sharing nothing; let go at the end of its
// life.
struct FichierTenu {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit FichierTenu(const fs::path& p) {
    h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  ~FichierTenu() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  FichierTenu(const FichierTenu&) = delete;
  FichierTenu& operator=(const FichierTenu&) = delete;
};

}  // namespace

// A file that another program holds open while the program captures the profile (Wine makes no shadow
// copy, and the test mode asks for none): the capture goes on without it, the summary counts it, the
// manifest names it with the reason in plain French, the other files are all there, and neither a partial
// file nor the temporary folder is left behind. The restore's report then lists it among the files not
// copied. With over 64 small files the capture reads them side by side: the held file sits among them.
TEST(ExecutableWindows, CaptureAvecUnFichierTenuParUnAutreProgramme) {
  struct Cas {
    const char* nom;
    int petits_fichiers;
  };
  const Cas cas[] = {{"seul", 0}, {"parmi beaucoup de petits fichiers", 100}};
  const std::string tenu_rel = "fichiers/Documents/Courrier/boîte é 📧.pst";
  const std::string raison = "fichier ouvert par un programme (fermez-le, ou cochez la copie par cliché)";
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire t;
    kvt_test::FauxProgrammes faux;
    fs::create_directories(t / "tmp");
    kvt_test::DossierTemporaireSysteme temporaire(t / "tmp");
    const fs::path ancien = t / "Ancien profil";
    fichier(ancien / "Desktop/note.txt", "note du bureau");
    fichier(ancien / "Documents/lettre.txt", "Bonjour");
    fichier(sous(ancien, "Documents/Courrier/boîte é 📧.pst"), "courrier en cours d'écriture");
    fichier(sous(ancien, "Documents/Courrier/zz-après.txt"), "après la boîte");
    std::uint64_t octets_copies = 14 + 7 + 16;
    for (int i = 0; i < c.petits_fichiers; ++i) {
      const std::string contenu = fmt::format("petit {}", i);
      fichier(ancien / fmt::format("Documents/Courrier/petit-{:03}.txt", i), contenu);
      octets_copies += contenu.size();
    }
    ASSERT_TRUE(seuls_les_elements_du_profil(ancien));

    const fs::path a = t / "migration";
    Execution capture;
    {
      FichierTenu tenu(sous(ancien, "Documents/Courrier/boîte é 📧.pst"));
      ASSERT_NE(tenu.h, INVALID_HANDLE_VALUE);
      capture = kvt_test::executer_programme({"--essai-capture", natif(ancien), natif(a)});
    }
    // A test run that ran gives 0; the summary says that a file was left out, and its bytes are missing
    // from those done (29 of them).
    EXPECT_EQ(capture.code, 0) << capture.sortie << capture.erreurs;
    EXPECT_EQ(capture.erreurs, "");
    const auto lignes = capture.lignes();
    ASSERT_GE(lignes.size(), 2u) << capture.sortie;
    EXPECT_EQ(lignes[lignes.size() - 2], fmt::format("  {} o / {} o — 1 erreur(s)", octets_copies, octets_copies + 29))
        << capture.sortie;
    EXPECT_EQ(lignes.back(), "Capture terminée : 2 élément(s)") << capture.sortie;

    auto manifeste = lire_manifeste(a);
    ASSERT_TRUE(manifeste.ok()) << manifeste.texte_erreur();
    EXPECT_EQ(manifeste->erreurs, std::vector<std::string>{tenu_rel + " : " + raison});
    EXPECT_FALSE(manifeste->vss);
    std::uint64_t fichiers = 0;
    for (const auto& e : manifeste->elements) fichiers += e.fichiers;
    EXPECT_EQ(fichiers, 3u + static_cast<std::uint64_t>(c.petits_fichiers));
    auto controle = lire_controle(a);
    ASSERT_TRUE(controle);
    EXPECT_EQ(controle->size(), 3u + static_cast<std::size_t>(c.petits_fichiers));
    EXPECT_FALSE(controle->contains(tenu_rel));
    EXPECT_FALSE(fs::exists(sous(a, tenu_rel)));
    EXPECT_EQ(lire_fichier(sous(a, "fichiers/Documents/Courrier/zz-après.txt")), "après la boîte");
    EXPECT_EQ(lire_fichier(a / "fichiers/Documents/lettre.txt"), "Bonjour");
    for (int i = 0; i < c.petits_fichiers; i += 33)
      EXPECT_EQ(lire_fichier(a / fmt::format("fichiers/Documents/Courrier/petit-{:03}.txt", i)), fmt::format("petit {}", i));
    for (const auto& e : fs::recursive_directory_iterator(a))
      EXPECT_FALSE(e.path().extension() == ".kvtpart") << natif(e.path());
    // No shadow copy was asked for, and the capture's temporary folder is gone.
    for (const auto& appel : faux.appels()) EXPECT_FALSE(appel.starts_with("powershell")) << appel;
    for (const auto& e : fs::recursive_directory_iterator(t / "tmp")) ADD_FAILURE() << "laissé : " << natif(e.path());

    // The restore's report names it among the files not copied.
    const Execution restauration = kvt_test::executer_programme({"--essai-restaurer", natif(a), natif(t / "Nouveau")});
    ASSERT_EQ(restauration.code, 0) << restauration.sortie << restauration.erreurs;
    const std::string rapport = lire_fichier(a / "rapport-essai.html");
    EXPECT_TRUE(contient(rapport, "<h2>Fichiers non copiés (1)</h2>")) << rapport;
    EXPECT_TRUE(contient(rapport, "<li>" + tenu_rel + " : " + raison + "</li>")) << rapport;
    EXPECT_EQ(lire_fichier(sous(t / "Nouveau", "Documents/Courrier/zz-après.txt")), "après la boîte");
    EXPECT_FALSE(fs::exists(sous(t / "Nouveau", "Documents/Courrier/boîte é 📧.pst")));
  }
}
