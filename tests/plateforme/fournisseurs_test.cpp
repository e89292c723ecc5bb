#include <gtest/gtest.h>

#include "plateforme/dossiers_connus.h"
#include "plateforme/plateforme.h"
#include "plateforme/registre.h"
#include "plateforme/volumes.h"
#include "support/support.h"

namespace fs = std::filesystem;

TEST(Fournisseurs, ReponsesDeCeSystemeEtRemplacement) {
  // The system's answers, without a stand-in.
  const auto bureau = chemin_dossier_systeme(DossierSysteme::Bureau);
  const auto lecteurs = lecteurs_presents().size();
  const bool registre = sous_cles_registre("HKCU\\Software").ok();
  {
    auto g1 = fixer_fournisseur_registre({[](std::string_view c, VueRegistre) -> Resultat<std::vector<std::string>> {
                                            return std::vector<std::string>{std::string(c)};
                                          },
                                          nullptr});
    auto g2 = fixer_fournisseur_dossiers_connus({[](DossierSysteme d) -> std::optional<fs::path> {
      if (d == DossierSysteme::Bureau) return fs::path("/ailleurs/Bureau");
      return fs::path();
    }});
    auto g3 = fixer_fournisseur_volumes({[] { return std::vector<Lecteur>{{'D', "/d", TypeLecteur::Fixe}}; }, nullptr});
    auto s = sous_cles_registre("HKCU\\Software");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(*s, std::vector<std::string>{"HKCU\\Software"});
    EXPECT_FALSE(valeur_texte_registre("HKCU\\X", "Y").ok());  // function not given
    EXPECT_EQ(chemin_dossier_systeme(DossierSysteme::Bureau), fs::path("/ailleurs/Bureau"));
    EXPECT_FALSE(chemin_dossier_systeme(DossierSysteme::Images).has_value());  // an empty answer is no answer
    ASSERT_EQ(lecteurs_presents().size(), 1u);
    EXPECT_TRUE(espace_libre(fs::temp_directory_path()).ok());  // function not given: the system's
  }
  // The guards put the system's answers back.
  EXPECT_EQ(sous_cles_registre("HKCU\\Software").ok(), registre);
  EXPECT_EQ(chemin_dossier_systeme(DossierSysteme::Bureau), bureau);
  EXPECT_EQ(lecteurs_presents().size(), lecteurs);
}

TEST(Fournisseurs, EspaceLibre) {
  kvt_test::DossierTemporaire t;
  auto libre = espace_libre(t.chemin);
  ASSERT_TRUE(libre.ok()) << libre.texte_erreur();
  EXPECT_GT(*libre, 0u);
  auto absent = espace_libre(t / "absent");
  ASSERT_FALSE(absent.ok());
  EXPECT_NE(absent.texte_erreur().find("(os error 2)"), std::string::npos) << absent.texte_erreur();
}

TEST(Fournisseurs, IdentifiantsDesDossiersConnus) {
  EXPECT_EQ(identifiant_dossier_systeme(DossierSysteme::Bureau), "{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}");
  EXPECT_EQ(identifiant_dossier_systeme(DossierSysteme::Favoris), "{1777F761-68AD-4D8A-87BD-30B759FA33DD}");
}
