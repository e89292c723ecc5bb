#include "plateforme/suppression.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;

namespace {

DossierOuvert ouvrir_dossier(const fs::path& chemin) {
  auto dossier = ouvrir_dossier_sans_lien(chemin);
  EXPECT_TRUE(dossier);
  return dossier ? std::move(*dossier) : DossierOuvert();
}

}  // namespace

// Windows refuses to remove a read-only file; once the state is cleared through the entry, it goes.
TEST(SuppressionWindows, LectureSeuleRetireePuisSupprimee) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/l.txt", "l");
  fs::permissions(d / "c/l.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(GetFileAttributesW((d / "c/l.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  DossierOuvert dossier = ouvrir_dossier(d / "c");
  EXPECT_EQ(supprimer_fichier_dans(dossier, "l.txt").echec, EchecEntree::Autre);
  EXPECT_TRUE(fs::exists(d / "c/l.txt"));
  EXPECT_TRUE(retirer_lecture_seule_dans(dossier, "l.txt").ok());
  EXPECT_FALSE(GetFileAttributesW((d / "c/l.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(supprimer_fichier_dans(dossier, "l.txt").ok());
  EXPECT_FALSE(fs::exists(d / "c/l.txt"));
  // A folder's state is not touched: only a file's.
  fs::create_directories(d / "c/s");
  EXPECT_EQ(retirer_lecture_seule_dans(dossier, "s").echec, EchecEntree::Lien);
  EXPECT_EQ(retirer_lecture_seule_dans(dossier, "absent").echec, EchecEntree::Absent);
}

// A file another program holds without allowing its deletion is in use; its attributes still read.
TEST(SuppressionWindows, FichierTenuSansPartageEstEnUtilisation) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/tenu.txt", "tenu");
  HANDLE h = CreateFileW((d / "c/tenu.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DossierOuvert dossier = ouvrir_dossier(d / "c");
  const IssueEntree issue = supprimer_fichier_dans(dossier, "tenu.txt");
  EXPECT_EQ(issue.echec, EchecEntree::EnUtilisation);
  EXPECT_EQ(issue.code, ERROR_SHARING_VIOLATION);
  auto infos = infos_entree(dossier, "tenu.txt");
  ASSERT_TRUE(infos);
  EXPECT_EQ(infos->taille, 4u);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(d / "c/tenu.txt"));
  EXPECT_TRUE(supprimer_fichier_dans(dossier, "tenu.txt").ok());
  EXPECT_FALSE(fs::exists(d / "c/tenu.txt"));
}

// A name that would reach a stream of the file, or leave the folder, is refused and touches nothing.
TEST(SuppressionWindows, NomsRefuses) {
  DossierTemporaire d;
  ecrire_fichier(d / "c/f.txt", "f");
  DossierOuvert dossier = ouvrir_dossier(d / "c");
  for (const char* nom : {"f.txt:flux", "f.txt::$DATA", "..\\c\\f.txt", "", "."}) {
    EXPECT_EQ(supprimer_fichier_dans(dossier, nom).echec, EchecEntree::Autre) << nom;
    EXPECT_FALSE(infos_entree(dossier, nom)) << nom;
  }
  EXPECT_TRUE(fs::exists(d / "c/f.txt"));
}

// A folder removed while another handle holds it open (as the walk does) goes all the same.
TEST(SuppressionWindows, DossierVideOuvertSupprime) {
  DossierTemporaire d;
  fs::create_directories(d / "c/vide");
  DossierOuvert dossier = ouvrir_dossier(d / "c");
  {
    auto sous = ouvrir_sous_dossier(dossier, "vide");
    ASSERT_TRUE(sous);
    EXPECT_TRUE(supprimer_dossier_vide_dans(dossier, "vide").ok());
  }
  EXPECT_FALSE(fs::exists(d / "c/vide"));
}

TEST(SuppressionWindows, RacineDUnLecteur) {
  EXPECT_TRUE(racine_de_volume(fs::path(L"C:\\")));
  EXPECT_FALSE(racine_de_volume(fs::path(L"C:\\windows")));
  auto infos = infos_chemin(fs::path(L"C:\\"), true);
  ASSERT_TRUE(infos);
  EXPECT_TRUE(infos->racine_montage);
  auto sous = infos_chemin(fs::path(L"C:\\windows"), true);
  ASSERT_TRUE(sous);
  EXPECT_FALSE(sous->racine_montage);
  EXPECT_EQ(sous->volume, infos->volume);
  EXPECT_FALSE(sur_le_montage_de(*sous, *infos));
}
