// The fonts of a migration folder captured by the Linux build, restored into the running user's own profile
// as the window restores it there (the current-profile flag on, which the test run never sets): they are
// declared under the user's Fonts key by the system's reg. Run by croise_linux_vers_windows.sh in its Wine
// prefix, which names the folder in KVT_MIGRATION_CROISEE and reads the registry afterwards; left out of
// the other Windows runs (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commun/progression.h"
#include "elements/identifiants.h"
#include "elements/manifeste.h"
#include "plateforme/environnement.h"
#include "restauration/vers_windows.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

TEST(CroiseLinuxWindows, PolicesDeclareesDansLeProfilCourant) {
  const auto texte = variable_environnement("KVT_MIGRATION_CROISEE");
  ASSERT_TRUE(texte && !texte->empty()) << "KVT_MIGRATION_CROISEE absent : lancé hors de croise_linux_vers_windows.sh";
  const fs::path dossier = chemin_utf8(*texte);
  auto manifeste = lire_manifeste(dossier);
  ASSERT_TRUE(manifeste) << manifeste.texte_erreur();

  // The running user's own profile: the window's current-profile case.
  const auto profil = variable_environnement("USERPROFILE");
  ASSERT_TRUE(profil && !profil->empty());
  const fs::path cible = chemin_utf8(*profil);
  const std::vector<std::string> ids{std::string(id_office_polices)};
  Progression progression;
  progression.total = taille_selection(dossier, manifeste->elements, ids);
  auto bilan = restaurer_vers_windows(dossier, *manifeste, ids, cible, true, std::nullopt, progression);
  ASSERT_TRUE(bilan);
  ASSERT_EQ(bilan->faits.size(), 1u);
  EXPECT_EQ(bilan->faits[0].titre, "Polices");
  // The test run before copied the two files: they are already there, and both are declared.
  EXPECT_EQ(bilan->faits[0].detail, "0 fichier(s), 2 déclarée(s)");
  EXPECT_TRUE(bilan->a_faire.empty()) << bilan->a_faire.front();
  EXPECT_TRUE(bilan->journal.empty()) << bilan->journal.front();
  EXPECT_TRUE(bilan->abimes.empty());
}
