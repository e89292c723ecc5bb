#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "plateforme/flux_fichier.h"
#include "support/support.h"

namespace {

// A handle held the way another program would hold the file.
struct Tenu {
  HANDLE h = INVALID_HANDLE_VALUE;
  Tenu(const std::filesystem::path& chemin, DWORD acces, DWORD partage) {
    h = CreateFileW(chemin.c_str(), acces, partage, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
