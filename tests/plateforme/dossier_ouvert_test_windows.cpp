// win32.h first: it includes winsock2.h before windows.h.
#include "plateforme/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "dossier_ouvert_cas.h"
#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichier_partiel.h"
#include "plateforme/flux_fichier.h"
#include "support/support.h"

// A drive's root, whose path already ends with its separator, is listed like any folder.
TEST(DossierOuvertWindows, RacineDUnLecteur) {
  auto ouverture = DossierOuvert::ouvrir(std::filesystem::path(L"C:\\"));
  ASSERT_TRUE(std::holds_alternative<DossierOuvert>(ouverture)) << std::get<ErreurSysteme>(ouverture).texte;
  auto entrees = std::get<DossierOuvert>(ouverture).entrees();
  ASSERT_TRUE(std::holds_alternative<std::vector<EntreeLue>>(entrees)) << std::get<ErreurSysteme>(entrees).texte;
  bool windows = false;
  for (const auto& e : std::get<std::vector<EntreeLue>>(entrees))
    if (e.type == TypeEntree::Dossier && (e.nom == L"windows" || e.nom == L"Windows")) windows = true;
  EXPECT_TRUE(windows);
}

namespace {

// Folders and files made under the exact names given ("\\?\": Win32 drops nothing from them), as a program of
// the customer's may have made them; removed the same way when the object goes.
struct TelsQuels {
  std::vector<std::wstring> noms;
  static std::wstring tel_quel(const std::filesystem::path& chemin) { return L"\\\\?\\" + chemin.native(); }
  bool dossier(const std::filesystem::path& chemin) {
    if (!CreateDirectoryW(tel_quel(chemin).c_str(), nullptr)) return false;
    noms.push_back(tel_quel(chemin));
    return true;
  }
  bool fichier(const std::filesystem::path& chemin, const std::string& contenu) {
    HANDLE h = CreateFileW(tel_quel(chemin).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    noms.push_back(tel_quel(chemin));
    DWORD n = 0;
    const bool ecrit = WriteFile(h, contenu.data(), static_cast<DWORD>(contenu.size()), &n, nullptr) &&
                       n == contenu.size();
    CloseHandle(h);
    return ecrit;
  }
  static std::string lire(const std::filesystem::path& chemin) {
    HANDLE h = CreateFileW(tel_quel(chemin).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<absent>";
    std::string lu(4096, '\0');
    DWORD n = 0;
    ReadFile(h, lu.data(), static_cast<DWORD>(lu.size()), &n, nullptr);
    CloseHandle(h);
    lu.resize(n);
    return lu;
  }
  ~TelsQuels() {
    for (auto it = noms.rbegin(); it != noms.rend(); ++it)
      if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
  }
};

}  // namespace

// A name ending in a space or a dot, which NTFS keeps, is the system's path of that very name; separators,
// "." and ".." are still resolved.
TEST(DossierOuvertWindows, CheminSystemeGardeLesNoms) {
  EXPECT_EQ(chemin_systeme(std::filesystem::path(L"C:\\Donnees\\notes ")), L"\\\\?\\C:\\Donnees\\notes ");
  EXPECT_EQ(chemin_systeme(std::filesystem::path(L"C:\\Donnees\\R.E.M.\\titre.mp3")),
            L"\\\\?\\C:\\Donnees\\R.E.M.\\titre.mp3");
  EXPECT_EQ(chemin_systeme(std::filesystem::path(L"C:\\Donnees\\R.E.M.")), L"\\\\?\\C:\\Donnees\\R.E.M.");
  EXPECT_EQ(chemin_systeme(std::filesystem::path(L"C:/Donnees/./a/../b")), L"\\\\?\\C:\\Donnees\\b");
  EXPECT_EQ(chemin_systeme(std::filesystem::path(L"C:\\Donnees\\b\\..")), L"\\\\?\\C:\\Donnees");
  EXPECT_EQ(chemin_systeme(std::filesystem::path(L"C:\\")), L"\\\\?\\C:\\");
}

// A folder or a file whose name ends in a space or a dot is opened, listed and read as itself, never as the
// neighbour Win32 makes of its name; a partial file is renamed onto it, never onto that neighbour.
TEST(DossierOuvertWindows, NomsFinissantParUneEspaceOuUnPoint) {
  kvt_test::DossierTemporaire d;
  TelsQuels crees;
  kvt_test::ecrire_fichier(d / "notes", "voisin");
  ASSERT_TRUE(crees.fichier(d.chemin / L"notes ", "espace finale"));
  ASSERT_TRUE(crees.dossier(d.chemin / L"R.E.M."));
  ASSERT_TRUE(crees.fichier(d.chemin / L"R.E.M." / L"titre.txt", "chanson"));

  {  // closed before the rename below: Windows replaces no file held open
    auto lecture = ouvrir_lecture_partagee(d.chemin / L"notes ");
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SourceOctets>>(lecture))
        << std::get<ErreurSysteme>(lecture).texte;
    std::vector<unsigned char> tampon(64);
    const LectureBloc bloc = std::get<std::unique_ptr<SourceOctets>>(lecture)->lire(tampon);
    ASSERT_FALSE(bloc.erreur);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tampon.data()), bloc.lus), "espace finale");
  }
  {
    auto ouverture = DossierOuvert::ouvrir(d.chemin / L"R.E.M.", true);
    ASSERT_TRUE(std::holds_alternative<DossierOuvert>(ouverture)) << std::get<ErreurSysteme>(ouverture).texte;
    kvt_test::verifier_entrees(std::get<DossierOuvert>(ouverture), {{"titre.txt", {TypeEntree::Fichier, 7, -1}}});
  }

  {
    auto creation = FichierPartiel::creer(d.chemin / L"notes ");
    ASSERT_TRUE(std::holds_alternative<FichierPartiel>(creation)) << std::get<ErreurSysteme>(creation).texte;
    auto& partiel = std::get<FichierPartiel>(creation);
    const std::string neuf = "nouveau";
    EXPECT_FALSE(partiel.ecrire(std::span(reinterpret_cast<const unsigned char*>(neuf.data()), neuf.size())));
    EXPECT_FALSE(partiel.renommer(0));
  }
  EXPECT_EQ(kvt_test::lire_fichier(d / "notes"), "voisin");
  EXPECT_EQ(TelsQuels::lire(d.chemin / L"notes "), "nouveau");
}
