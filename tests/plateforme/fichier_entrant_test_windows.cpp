#include "plateforme/fichier_entrant.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "plateforme/fichier_entrant_cas.h"
#include "plateforme/systeme.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::CasEntrant;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

std::vector<CasEntrant> cas_windows() {
  return kvt_test::cas_entrants_communs(erreur_systeme(ERROR_DIRECTORY), erreur_systeme(ERROR_FILE_NOT_FOUND));
}

}  // namespace

TEST(FichierEntrantWindows, LectureEntiere) {
  for (const auto& c : cas_windows()) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire d;
    const fs::path chemin = d / "manifest.json";
    c.preparer(chemin);
    kvt_test::verifier_lecture(c, lire_fichier_entrant(chemin, 100));
  }
}

// A file already at the target's name is replaced whole; a refused source leaves it as it was.
TEST(FichierEntrantWindows, CopieRemplaceSansPartiel) {
  for (const auto& c : cas_windows()) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire d;
    const fs::path source = d / "fond.jpg";
    c.preparer(source);
    ecrire_fichier(d / "cible/fond.jpg", "ancien");
    auto copie = copier_fichier_entrant(source, d / "cible/fond.jpg", 100);
    EXPECT_FALSE(fs::exists(d / "cible/fond.jpg.kvtpart"));
    if (c.contenu) {
      ASSERT_TRUE(copie.ok()) << copie.texte_erreur();
      EXPECT_EQ(lire_fichier(d / "cible/fond.jpg"), *c.contenu);
    } else {
      ASSERT_FALSE(copie.ok());
      EXPECT_EQ(copie.texte_erreur(), texte_chemin(source) + " : " + c.erreur);
      EXPECT_EQ(lire_fichier(d / "cible/fond.jpg"), "ancien");
    }
  }
}

// A migration folder deep in a disk (a path of more than MAX_PATH characters) has its manifest read like any
// file of the layer, which all take paths of any length.
TEST(FichierEntrantWindows, CheminDePlusDe260Caracteres) {
  DossierTemporaire d;
  fs::path dossier = d.chemin;
  for (int i = 0; i < 12; ++i) {
    dossier /= L"dossier-assez-long-numero-" + std::to_wstring(i);
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + dossier.native()).c_str(), nullptr)) << GetLastError();
  }
  const fs::path manifeste = dossier / L"manifest.json";
  ASSERT_GT(manifeste.native().size(), 300u);
  const std::string texte = "{\"a\": 1}";
  ASSERT_FALSE(ecrire_fichier_entier(manifeste, std::span(reinterpret_cast<const unsigned char*>(texte.data()),
                                                             texte.size())));
  auto lu = lire_entree_bornee(manifeste, 100);
  ASSERT_TRUE(std::holds_alternative<std::string>(lu)) << std::get<RefusEntree>(lu).texte;
  EXPECT_EQ(std::get<std::string>(lu), texte);
}
