/*
 * Tests the discovery beacon: the JSON text a beacon sends, how a received datagram is read back
 * into a name, and listening on loopback sockets, where only the first readable beacon from each
 * source address is kept, in arrival order. Tests that need the real discovery port and broadcast
 * run in an isolated network space, launched by one outer test that skips itself once inside.
 * Those check that a beacon thread is heard alongside a second PC and stops when a sender is
 * written, when its stop flag is set, or at once when woken. They also check that listening on an
 * occupied port still gives an empty list.
 */
#include "reseau/decouverte.h"

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commun/machine.h"
#include "reseau/espace_isole.h"
#include "support/support.h"

using kvt_test::octets;

namespace {

TEST(Decouverte, TexteDeLaBalise) {
  EXPECT_EQ(datagramme_balise("BUREAU-1", 47290), R"({"app":"kvt-migration-3","nom":"BUREAU-1","port":47290})");
  // Round trip: a name with a non-ASCII character comes back unchanged through datagramme_balise
  // and lire_balise.
  EXPECT_EQ(lire_balise(octets(datagramme_balise("Poste é", 47290))), "Poste é");
}

TEST(Decouverte, LectureDesDatagrammes) {
  struct Cas {
    std::string datagramme;
    std::optional<std::string> nom;
  };
  // The cases set the rule: a datagram counts only as a JSON object whose "app" is the string
  // "kvt-migration-3", whatever the key order or extra keys. A missing, numeric or null "nom" then
  // gives "?", and anything else gives nullopt.
  const std::vector<Cas> cas = {
      {R"({"app":"kvt-migration-3","nom":"PC-A","port":47290})", "PC-A"},
      {R"({"port":1,"nom":"PC-B","app":"kvt-migration-3","autre":[1,2]})", "PC-B"},
      {R"({"app":"kvt-migration-3","port":47290})", "?"},
      {R"({"app":"kvt-migration-3","nom":12})", "?"},
      {R"({"app":"kvt-migration-3","nom":null})", "?"},
      {R"({"app":"kvt-migration-2","nom":"PC-C"})", std::nullopt},
      {R"({"app":3,"nom":"PC-C"})", std::nullopt},
      {R"({"nom":"PC-C"})", std::nullopt},
      {R"(["kvt-migration-3","PC-C"])", std::nullopt},
      {R"("kvt-migration-3")", std::nullopt},
      {"pas du JSON", std::nullopt},
      {"", std::nullopt},
  };
  // Streaming the datagram into the failure message shows which case failed.
  for (const auto& c : cas) EXPECT_EQ(lire_balise(octets(c.datagramme)), c.nom) << c.datagramme;
}

TEST(Decouverte, UneEntreeParAdresseDansLOrdreDArrivee) {
  // Port 0 lets the system choose a free port, which port_local reads back so the senders can aim
  // at it.
  auto ecoute = ouvrir_udp({"127.0.0.1", 0});
  ASSERT_TRUE(ecoute.ok());
  const AdresseSocket cible{"127.0.0.1", *port_local(*ecoute)};
  ASSERT_TRUE(fixer_delai_reception(*ecoute, 50).ok());
  auto pc_a = ouvrir_udp({"127.0.0.1", 0});
  // A second loopback address gives pc_b a distinct source, since results are kept per address.
  auto pc_b = ouvrir_udp({"127.0.0.2", 0});
  ASSERT_TRUE(pc_a.ok() && pc_b.ok());
  struct Envoi {
    Socket* depuis;
    std::string texte;
  };
  const std::vector<Envoi> envois = {
      {&*pc_b, "pas du JSON"},
      {&*pc_a, R"({"app":"kvt-migration-3","nom":"PC-A","port":47290})"},
      {&*pc_b, R"({"app":"autre","nom":"PC-X"})"},
      {&*pc_b, std::string(3000, ' ')},  // longer than 2,048 bytes
      {&*pc_a, R"({"app":"kvt-migration-3","nom":"PC-A bis","port":47290})"},
      {&*pc_b, R"({"app":"kvt-migration-3","port":47290})"},
  };
  for (const auto& e : envois) ASSERT_TRUE(envoyer_datagramme(*e.depuis, cible, octets(e.texte)).ok());
  // Every datagram is queued already; the window only has to outlast a loaded machine's pauses.
  auto trouves = ecouter_balises(*ecoute, 5000);
  ASSERT_EQ(trouves.size(), 2u);
  EXPECT_EQ(trouves[0].adresse, "127.0.0.1");
  EXPECT_EQ(trouves[0].nom, "PC-A");
  EXPECT_EQ(trouves[1].adresse, "127.0.0.2");
  EXPECT_EQ(trouves[1].nom, "?");
}

// The real ports and the broadcast address, inside the namespace.
TEST(Decouverte, DansUnEspaceReseauIsole) {
  // Inside the space the test skips, so it never launches itself again; outside, it runs every
  // DecouverteIsolee test there and expects exit status 0.
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole("DecouverteIsolee.*"), 0);
}

TEST(DecouverteIsolee, LaBaliseEstEntendueEtSArrete) {
  KVT_SEULEMENT_ISOLE();
  auto arret = std::make_shared<std::atomic<bool>>(false);
  auto expediteur = std::make_shared<Expediteur>();
  std::thread balise([=] { balise_decouverte(arret, expediteur); });
  // A second PC, whose beacon has no name.
  auto autre = ouvrir_udp({"127.0.0.2", 0});
  ASSERT_TRUE(autre.ok());
  ASSERT_TRUE(autoriser_diffusion(*autre).ok());
  auto emplacement = std::make_shared<ResultatDecouverte>();
  // ecoute_decouverte writes its list into emplacement when the search ends, and the nameless
  // beacon below polls that slot to know when to stop.
  std::thread ecoute([=] { ecoute_decouverte(emplacement); });
  // It repeats its datagram like a beacon, until the search has ended.
  std::thread balise_sans_nom([&] {
    while (!emplacement->lire().has_value()) {
      (void)envoyer_datagramme(*autre, {"255.255.255.255", port_decouverte},
                               octets(R"({"app":"kvt-migration-3","port":47290})"));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  ecoute.join();
  balise_sans_nom.join();
  auto trouves = emplacement->lire();
  ASSERT_TRUE(trouves.has_value());
  ASSERT_EQ(trouves->size(), 2u);
  std::map<std::string, std::string> par_adresse;
  for (const auto& pc : *trouves) par_adresse[pc.adresse] = pc.nom;
  EXPECT_EQ(par_adresse["127.0.0.1"], nom_machine());
  EXPECT_EQ(par_adresse["127.0.0.2"], "?");

  // A sender that pairs stops the beacon at its next turn.
  expediteur->ecrire(std::string("ANCIEN (127.0.0.1)"));
  balise.join();
  // The beacon ended through the sender, so the stop flag stays down.
  EXPECT_FALSE(arret->load());
}

TEST(DecouverteIsolee, ArretDeLaBalise) {
  KVT_SEULEMENT_ISOLE();
  auto arret = std::make_shared<std::atomic<bool>>(false);
  auto expediteur = std::make_shared<Expediteur>();
  auto ecoute = ouvrir_udp({"0.0.0.0", port_decouverte});
  ASSERT_TRUE(ecoute.ok());
  ASSERT_TRUE(fixer_delai_reception(*ecoute, 5000).ok());
  std::thread balise([=] { balise_decouverte(arret, expediteur); });
  auto d = recevoir_datagramme(*ecoute, 2048);
  ASSERT_TRUE(d.ok()) << d.texte_erreur();
  // The beacon advertises this machine's name and port_transfert.
  EXPECT_EQ(std::string(d->octets.begin(), d->octets.end()), datagramme_balise(nom_machine(), port_transfert));
  // Raising the flag is what lets join return here.
  arret->store(true);
  balise.join();
}

// Woken, the beacon ends without waiting for its next datagram, its stop flag left down.
TEST(DecouverteIsolee, ReveilArreteLaBaliseSansAttendre) {
  KVT_SEULEMENT_ISOLE();
  auto arret = std::make_shared<std::atomic<bool>>(false);
  auto expediteur = std::make_shared<Expediteur>();
  auto reveil = std::make_shared<ReveilBalise>();
  auto ecoute = ouvrir_udp({"0.0.0.0", port_decouverte});
  ASSERT_TRUE(ecoute.ok());
  ASSERT_TRUE(fixer_delai_reception(*ecoute, 5000).ok());
  ReglagesBalise reglages;
  // With an hour between datagrams, only the wake can end the beacon within the test's wait.
  reglages.periode_ms = 3'600'000;  // the next datagram in an hour
  std::atomic<bool> finie{false};
  std::thread balise([=, &finie] {
    balise_decouverte(arret, expediteur, reglages, reveil);
    finie.store(true);
  });
  // Receiving the first datagram shows the beacon is running before it is woken.
  auto d = recevoir_datagramme(*ecoute, 2048);
  EXPECT_TRUE(d.ok()) << d.texte_erreur();
  reveil->lever();
  EXPECT_TRUE(kvt_test::attendre_que([&] { return finie.load(); }));
  // Without this fallback, join would block for the whole hour-long period.
  if (!finie.load()) arret->store(true);  // not woken: ends at its next look at the flag
  balise.join();
  EXPECT_FALSE(arret->load());
}

TEST(DecouverteIsolee, PortDejaPrisListeVide) {
  KVT_SEULEMENT_ISOLE();
  // Holding the port first makes the listener's bind fail; the result must still be written, as an
  // empty list rather than left unset.
  auto occupe = ouvrir_udp({"0.0.0.0", port_decouverte});
  ASSERT_TRUE(occupe.ok());
  auto emplacement = std::make_shared<ResultatDecouverte>();
  ecoute_decouverte(emplacement, {{"0.0.0.0", port_decouverte}, 50, 100});
  auto trouves = emplacement->lire();
  ASSERT_TRUE(trouves.has_value());
  EXPECT_TRUE(trouves->empty());
}

}  // namespace
