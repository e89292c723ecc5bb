/*
 * Checks on Windows that listing and counting do not follow junctions, whether they point to a
 * sibling folder, outside the root or back to an ancestor. It also checks that a file excluded
 * through a path crossing a junction is still excluded.
 */
#include <gtest/gtest.h>

#include "elements/liste_fichiers.h"
#include "elements/liste_fichiers_essai.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::rels;

// A junction is neither listed through nor counted, wherever it points.
TEST(ListeFichiers, JonctionsNonSuivies) {
  DossierTemporaire t;
  kvt_test::arbre(t / "d");
  kvt_test::ecrire_fichier(t / "ailleurs/x.txt", "dehors");
  // The last of these junctions points at the temporary root that holds d, a loop that following
  // it would walk again and again.
  ASSERT_TRUE(kvt_test::creer_jonction(t / "d/sous", t / "d/lien_dossier"));
  ASSERT_TRUE(kvt_test::creer_jonction(t / "ailleurs", t / "d/sous/lien_dehors"));
  ASSERT_TRUE(kvt_test::creer_jonction(t.chemin, t / "d/boucle"));
  // The expected list is just the plain tree's, with nothing reached through any junction.
  const std::vector<std::string> attendus{"Cache/c0", "Default/Service Worker/CacheStorage/s2",
                                          "Service Worker/CacheStorage/s0", "Service Worker/ScriptCache/s1", "a.txt",
                                          "desktop.ini", "garde/Cache", "sous/CACHE/c1", "sous/garde.txt"};
  const auto liste = lister_fichiers(t / "d", {});
  EXPECT_EQ(rels(liste), attendus);
  const CompteFichiers compte = compter_fichiers(t / "d", {});
  EXPECT_EQ(compte.fichiers, attendus.size());
  EXPECT_EQ(compte.octets, 31u);
}

// A file kept out is kept out when it was named through a junction to its folder.
TEST(ListeFichiers, FichiersEcartesParUneJonction) {
  DossierTemporaire t;
  kvt_test::telechargements(t.chemin);
  ASSERT_TRUE(kvt_test::creer_jonction(t / "Downloads", t / "lien-dossier"));
  // The excluded path names the file through the junction, yet the real file in Downloads is left
  // out.
  const std::vector<kvt_test::CasEcartes> cas{
      {"par une jonction vers son dossier", {t / "lien-dossier/Mots de passe Chrome.csv"},
       {"facture.pdf", "meme-taille.csv", "sous/Mots de passe Chrome.csv"}},
  };
  kvt_test::verifier_ecartes(t / "Downloads", cas);
}
