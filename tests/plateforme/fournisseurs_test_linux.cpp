#include <gtest/gtest.h>

#include "plateforme/dossiers_connus.h"
#include "plateforme/plateforme.h"
#include "plateforme/registre.h"
#include "plateforme/volumes.h"

// Nothing of Windows is available on Linux: no registry, no known folders, no drive letters.
TEST(Fournisseurs, RienDeWindowsSousLinux) {
  auto r = sous_cles_registre("HKCU\\Software");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.texte_erreur(), texte_non_disponible);
  EXPECT_FALSE(valeur_texte_registre("HKCU\\Control Panel\\Desktop", "WallPaper").ok());
  EXPECT_FALSE(chemin_dossier_systeme(DossierSysteme::Documents).has_value());
  EXPECT_TRUE(lecteurs_presents().empty());
}
