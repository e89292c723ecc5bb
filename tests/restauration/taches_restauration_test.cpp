/*
 * Runs the Windows restore job on its own thread against a BancTaches bench. Once the thread has
 * joined, the test checks four things: the package outcome, the restored Documents file, the
 * absence of a package plan, and what the shared progression ended on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "restauration/taches_restauration.h"
#include "restauration/taches_essai.h"
#include "support/migration_essai.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::BancTaches;
using kvt_test::lire_fichier;

TEST(TachesRestauration, WindowsInstalleLesPaquetsPuisRestaure) {
  BancTaches b;
  const std::vector<Paquet> paquets{{"Mozilla Firefox", "Mozilla.Firefox", "128.0", "winget"}};
  // The static_cast gives std::thread a single function address with the exact signature, even if
  // the name has more than one overload.
  std::thread t(static_cast<void (*)(std::vector<Paquet>, DemandeRestauration, ProgressionPartagee,
                                     std::shared_ptr<EmplacementRestauration>)>(&tache_restauration_windows),
                paquets, b.demande(), b.progression, b.emplacement);
  t.join();
  auto [bilan, resultats] = b.resultat();
  ASSERT_EQ(resultats.size(), 1u);
  EXPECT_EQ(resultats[0].id, "Mozilla.Firefox");
  EXPECT_EQ(resultats[0].statut, 0);
  EXPECT_EQ(lire_fichier(b.cible / "Documents/lettre.txt"), "Bonjour");
  EXPECT_TRUE(bilan.abimes.empty());
  EXPECT_FALSE(bilan.plan_paquets);
  // Counting turned from packages to the bytes of the data.
  EXPECT_FALSE(b.progression->en_elements.load());
  // 7 is the byte length of "Bonjour", the only file in the bench's migration folder, so the total
  // counts the data's bytes and not the packages.
  EXPECT_EQ(b.progression->total.load(), 7u);
}
