/*
 * Drives the Linux restore job on its own thread, with fakes on PATH. One test installs a native
 * package through apt and pkexec, then restores the bench's Documents file. The other cancels from
 * inside a held nmcli call and checks that the job ends as cancelled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "restauration/taches_essai.h"
#include "restauration/taches_restauration.h"
#include "support/migration_essai.h"
#include "support/support.h"
#include "vers_linux/taches_restauration.h"

namespace fs = std::filesystem;
using kvt_test::BancTaches;
using kvt_test::lire_fichier;

TEST(TachesRestauration, LinuxInstalleLesPaquetsPuisRestaure) {
  BancTaches b;
  PlanLinux plan;
  // This distribution sends native entries to apt. The checks below see that as the result's
  // source "apt" and as a call logged by the pkexec fake.
  plan.distribution = {"Essai", "debian", true};
  const std::vector<EntreePlan> natifs{{"vlc", "vlc", "VLC", "VLC media player", "", ""}};
  std::thread t(static_cast<void (*)(std::vector<EntreePlan>, std::vector<EntreePlan>, PlanLinux, DemandeRestauration,
                                     ProgressionPartagee, std::shared_ptr<EmplacementRestauration>)>(
                    &tache_restauration_linux),
                natifs, std::vector<EntreePlan>{}, plan, b.demande(), b.progression, b.emplacement);
  t.join();
  auto [bilan, resultats] = b.resultat();
  ASSERT_EQ(resultats.size(), 1u);
  EXPECT_EQ(resultats[0].id, "vlc");
  EXPECT_EQ(resultats[0].source, "apt");
  EXPECT_EQ(resultats[0].statut, 0);
  ASSERT_TRUE(bilan.plan_paquets);
  EXPECT_EQ(*bilan.plan_paquets, plan);
  EXPECT_EQ(lire_fichier(b.cible / "Documents/lettre.txt"), "Bonjour");
  bool apt = false;
  // The fakes log each call as the program and its arguments joined by '|', so the prefix
  // "pkexec|" finds a call made through pkexec.
  for (const auto& a : b.faux.appels()) apt = apt || a.starts_with("pkexec|");
  EXPECT_TRUE(apt);
}

// "Annuler" during the Wi-Fi networks, with nothing left to copy: the job ends as cancelled, never as a
// finished migration.
TEST(TachesRestauration, AnnulerPendantLeWifiFinitEnAnnulation) {
  BancTaches b;
  for (const char* n : {"Un", "Deux", "Trois"})
    b.migration.fichier(std::string("reglages/wifi/Wi-Fi-") + n + ".xml",
                        std::string("<WLANProfile><name>") + n + "</name><MSM><security><authEncryption>"
                        "<authentication>open</authentication></authEncryption></security></MSM></WLANProfile>");
  // Dropping the bench's Documents element leaves Wi-Fi as the only element. Nothing is left to
  // copy after the networks, so the outcome rests on the cancel alone.
  b.migration.manifeste.elements.clear();
  b.migration.element("reglages.wifi", "Réseaux Wi-Fi", {"reglages/wifi"});
  b.migration.ecrire();
  kvt_test::ProgrammeRetenu nmcli("nmcli");
  // The returned thread raises annuler when the job first runs the fake nmcli. Both threads are
  // joined before the shared state is read.
  std::thread annulation = nmcli.lever_a_l_appel(b.progression->annuler);
  PlanLinux plan;
  std::thread t(static_cast<void (*)(std::vector<EntreePlan>, std::vector<EntreePlan>, PlanLinux, DemandeRestauration,
                                     ProgressionPartagee, std::shared_ptr<EmplacementRestauration>)>(
                    &tache_restauration_linux),
                std::vector<EntreePlan>{}, std::vector<EntreePlan>{}, plan, b.demande(), b.progression, b.emplacement);
  t.join();
  annulation.join();
  EXPECT_TRUE(b.progression->termine.load());
  EXPECT_EQ(b.progression->issue.lire(), std::optional<std::string>(std::string(texte_restauration_annulee)));
  auto issue = b.emplacement->lire();
  ASSERT_TRUE(issue);
  // Index 1 of the slot holds the cancellation text and index 0 a record. A record here would mean
  // the cancelled job passed for a finished one.
  ASSERT_EQ(issue->index(), 1u);
  EXPECT_EQ(std::get<1>(*issue), texte_restauration_annulee);
}
