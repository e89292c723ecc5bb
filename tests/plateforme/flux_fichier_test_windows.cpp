#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichiers.h"
#include "plateforme/flux_fichier.h"
#include "plateforme/suppression.h"
#include "support/support.h"

namespace {

// A handle held the way another program would hold the file.
struct Tenu {
  HANDLE h = INVALID_HANDLE_VALUE;
  Tenu(const std::filesystem::path& chemin, DWORD acces, DWORD partage, DWORD creation = OPEN_EXISTING) {
    h = CreateFileW(chemin.c_str(), acces, partage, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~Tenu() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

std::string lire_tout(SourceOctets& source) {
  std::string lu;
  std::vector<unsigned char> tampon(4);
  for (;;) {
    const auto bloc = source.lire(tampon);
    EXPECT_FALSE(bloc.erreur);
    if (bloc.erreur || bloc.lus == 0) return lu;
    lu.append(reinterpret_cast<const char*>(tampon.data()), bloc.lus);
  }
}

}  // namespace

// Another program's hold decides: a file held without sharing is reported as locked (the capture then reads
// it from a shadow copy), one held with sharing is read whole.
TEST(FluxFichier, FichierTenuParUnAutreProgramme) {
  struct Cas {
    const char* nom;
    DWORD acces;
    DWORD partage;
    bool verrouille;
  };
  const Cas cas[] = {
      {"écrit sans partage", GENERIC_READ | GENERIC_WRITE, 0, true},
      {"lu sans partage", GENERIC_READ, 0, true},
      {"écrit, lecture partagée", GENERIC_WRITE, FILE_SHARE_READ, false},
      {"tout partagé", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    kvt_test::DossierTemporaire d;
    kvt_test::ecrire_fichier(d / "boîte.pst", "courriels");
    Tenu tenu(d / "boîte.pst", c.acces, c.partage);
    ASSERT_NE(tenu.h, INVALID_HANDLE_VALUE);
    auto ouverture = ouvrir_lecture_partagee(d / "boîte.pst");
    if (c.verrouille) {
      ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(ouverture));
      const auto& erreur = std::get<ErreurSysteme>(ouverture);
      EXPECT_EQ(erreur.genre, GenreErreur::FichierVerrouille);
      EXPECT_EQ(erreur.code, ERROR_SHARING_VIOLATION);
      EXPECT_NE(erreur.texte.find("(os error 32)"), std::string::npos) << erreur.texte;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SourceOctets>>(ouverture))
          << std::get<ErreurSysteme>(ouverture).texte;
      auto& source = *std::get<std::unique_ptr<SourceOctets>>(ouverture);
      EXPECT_TRUE(source.poignee_fichier());
      EXPECT_EQ(lire_tout(source), "courriels");
    }
    // Size and date are read whatever the hold.
    const auto t = taille_et_date(d / "boîte.pst");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->fichier);
    EXPECT_EQ(t->taille, 9u);
  }
  // Any other failure is of no particular kind.
  kvt_test::DossierTemporaire d;
  auto absent = ouvrir_lecture_partagee(d / "absent");
  ASSERT_TRUE(std::holds_alternative<ErreurSysteme>(absent));
  EXPECT_EQ(std::get<ErreurSysteme>(absent).genre, GenreErreur::Autre);
  EXPECT_EQ(std::get<ErreurSysteme>(absent).code, ERROR_FILE_NOT_FOUND);
}

// A file over 4 GiB (a VM image, a mail store) is measured whole wherever a size is read: the high half
// that a 32-bit count drops is kept, and a bounded read refuses it with its whole size.
TEST(FluxFichier, TailleAuDelaDe4Gio) {
  kvt_test::DossierTemporaire d;
  const std::filesystem::path chemin = d / "disque virtuel.vhdx";
  constexpr std::uint64_t taille = (std::uint64_t{1} << 32) + 5;  // 5 once cut to 32 bits
  {
    // Only its end is set: the file takes no room on the disk.
    Tenu f(chemin, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(f.h, INVALID_HANDLE_VALUE);
    FILE_END_OF_FILE_INFO fin{};
    fin.EndOfFile.QuadPart = static_cast<LONGLONG>(taille);
    ASSERT_TRUE(SetFileInformationByHandle(f.h, FileEndOfFileInfo, &fin, sizeof fin));
  }

  const auto t = taille_et_date(chemin);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->taille, taille);
  const auto a = attributs_fichier(chemin);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->taille, taille);
  const auto infos = infos_chemin(chemin, false);
  ASSERT_TRUE(infos);
  EXPECT_EQ(infos->taille, taille);

  auto ouvert = DossierOuvert::ouvrir(d.chemin);
  ASSERT_TRUE(std::holds_alternative<DossierOuvert>(ouvert));
  const auto& dossier = std::get<DossierOuvert>(ouvert);
  const auto dans = dossier.taille_et_date(chemin.filename().native());
  ASSERT_TRUE(dans);
  EXPECT_EQ(dans->taille, taille);
  auto entrees = dossier.entrees();
  ASSERT_TRUE(std::holds_alternative<std::vector<EntreeLue>>(entrees));
  const auto& lues = std::get<std::vector<EntreeLue>>(entrees);
  ASSERT_EQ(lues.size(), 1u);
  EXPECT_EQ(lues[0].taille, taille);

  const auto lu = lire_entree_bornee(chemin, 1 << 20);
  ASSERT_TRUE(std::holds_alternative<RefusEntree>(lu));
  EXPECT_EQ(std::get<RefusEntree>(lu).motif, MotifRefusEntree::TropGrand);
  EXPECT_EQ(std::get<RefusEntree>(lu).taille, taille);
  const auto copie = copier_fichier_entrant(chemin, d / "copie.vhdx", 1 << 20);
  ASSERT_FALSE(copie);
  EXPECT_NE(copie.texte_erreur().find("4294967301 octets"), std::string::npos) << copie.texte_erreur();
  EXPECT_FALSE(std::filesystem::exists(d / "copie.vhdx"));
}
