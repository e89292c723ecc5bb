#include "plateforme/sockets.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plateforme/systeme.h"
#include "reseau/socket_brute.h"
#include "support/support.h"

using kvt_test::octets;

namespace {

using kvt_test::code_connexion_refusee;
using kvt_test::code_delai_depasse;

TEST(Sockets, LectureDAdresse) {
  struct Cas {
    std::string texte;
    bool valide;
    std::string ip;
    std::uint16_t port;
  };
  const std::vector<Cas> cas = {
      {"192.168.1.20:47290", true, "192.168.1.20", 47290},
      {"127.0.0.1:5000", true, "127.0.0.1", 5000},
      {"[::1]:47290", true, "::1", 47290},
      {"[fe80::1]:0", true, "fe80::1", 0},
      {"::1", false, "", 0},              // IPv6 without brackets and port
      {"fe80::1:80", false, "", 0},
      {"[127.0.0.1]:80", false, "", 0},   // IPv4 in brackets
      {"192.168.1.20", false, "", 0},
      {"192.168.1.20:", false, "", 0},
      {"192.168.1.20:65536", false, "", 0},
      {"192.168.1.20:-1", false, "", 0},
      {"192.168.1.20:80a", false, "", 0},
      {"nouveau-pc:47290", false, "", 0},  // names are not looked up
      {"256.1.1.1:80", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cas) {
    auto a = lire_adresse_socket(c.texte);
    ASSERT_EQ(a.has_value(), c.valide) << c.texte;
    if (!a) continue;
    EXPECT_EQ(a->ip, c.ip) << c.texte;
    EXPECT_EQ(a->port, c.port) << c.texte;
    EXPECT_EQ(texte_adresse_socket(*a), c.texte);
  }
}

TEST(Sockets, ConnexionTcpEnBoucleLocale) {
  auto ecouteur = ecouter_tcp({"127.0.0.1", 0});
  ASSERT_TRUE(ecouteur.ok()) << ecouteur.texte_erreur();
  auto port = port_local(*ecouteur);
  ASSERT_TRUE(port.ok());
  ASSERT_TRUE(mode_non_bloquant(*ecouteur, true).ok());

  attendre_connexion(*ecouteur, 20);  // nobody: returns after the delay
  auto rien = accepter_connexion(*ecouteur);
  ASSERT_TRUE(rien.ok());
  EXPECT_FALSE(rien->has_value());

  auto client = connecter_tcp({"127.0.0.1", *port}, 2000);
  ASSERT_TRUE(client.ok()) << client.texte_erreur();
  EXPECT_TRUE(ecoute_active(*ecouteur));
  EXPECT_FALSE(ecoute_active(*client));
  ASSERT_TRUE(sans_delai_envoi(*client).ok());
  // The wait ends with the connection, long before its minute has passed.
  const auto debut = std::chrono::steady_clock::now();
  attendre_connexion(*ecouteur, 60'000);
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(30));
  auto a = accepter_connexion(*ecouteur);
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(a->has_value());
  std::optional<ConnexionAcceptee> acceptee = std::move(*a);
  EXPECT_EQ(acceptee->ip, "127.0.0.1");
  ASSERT_TRUE(envoyer_tout(*client, octets("bonjour")).ok());
  std::vector<unsigned char> recu(7);
  // The accepted connection blocks even though the listener does not.
  ASSERT_TRUE(fixer_delai_reception(acceptee->socket, 2000).ok());
  ASSERT_TRUE(recevoir_exact(acceptee->socket, recu).ok());
  EXPECT_EQ(recu, octets("bonjour"));

  // The peer going away: reading ends, writing fails without killing the process.
  client->fermer();
  auto fin = recevoir_exact(acceptee->socket, recu);
  ASSERT_FALSE(fin.ok());
  EXPECT_EQ(fin.texte_erreur(), texte_connexion_fermee);
  std::vector<unsigned char> gros(1 << 20);
  bool echec = false;
  for (int i = 0; i < 20 && !echec; ++i) echec = !envoyer_tout(acceptee->socket, gros).ok();
  EXPECT_TRUE(echec);
}

// A deadline bounds a whole exchange: bytes that keep trickling in do not hold a receive past it (with a
// deadline per call it would end up with all its bytes), a send to a peer that reads nothing fails at it too,
// and lifting it gives the waiting bytes back.
TEST(Sockets, EcheanceDUnEchange) {
  using namespace std::chrono_literals;
  auto paire = paire_sockets();
  ASSERT_TRUE(paire.ok());
  Socket a = std::move(paire->first);
  Socket b = std::move(paire->second);
  const std::string delai_depasse = erreur_systeme(code_delai_depasse);

  const auto echeance = std::chrono::steady_clock::now() + 500ms;
  a.fixer_echeance(echeance);
  std::atomic<bool> fini{false};
  // One byte every 50 ms until the receive has ended: 100 bytes come in if it is not stopped.
  std::thread goutte([&] {
    while (!fini.load()) {
      unsigned char o = 'x';
      if (!envoyer_tout(b, std::span(&o, 1))) return;
      std::this_thread::sleep_for(50ms);
    }
  });
  std::vector<unsigned char> cent(100);
  auto r = recevoir_exact(a, cent);
  const auto fin = std::chrono::steady_clock::now();
  fini.store(true);
  goutte.join();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.texte_erreur(), delai_depasse);
  EXPECT_GE(fin, echeance);

  // Past it, bytes that wait are not taken either; without it they are.
  ASSERT_TRUE(envoyer_tout(b, octets("abc")).ok());
  std::vector<unsigned char> un(1);
  auto d = recevoir_disponible(a, un);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.texte_erreur(), delai_depasse);
  Socket c = std::move(a);  // the deadline moves with the socket
  ASSERT_TRUE(c.echeance().has_value());
  c.fixer_echeance(std::nullopt);
  d = recevoir_disponible(c, un);
  ASSERT_TRUE(d.ok()) << d.texte_erreur();
  EXPECT_EQ(*d, 1u);

  // Nothing read on the other side: the send fails at the deadline instead of waiting for ever.
  c.fixer_echeance(std::chrono::steady_clock::now() + 300ms);
  std::vector<unsigned char> gros(16 << 20);
  auto e = envoyer_tout(c, gros);
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.texte_erreur(), delai_depasse);
}

TEST(Sockets, ConnexionRefusee) {
  // A port just released: nothing listens there.
  std::uint16_t libre = 0;
  {
    auto e = ecouter_tcp({"127.0.0.1", 0});
    ASSERT_TRUE(e.ok());
    libre = *port_local(*e);
  }
  auto c = connecter_tcp({"127.0.0.1", libre}, 2000);
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.texte_erreur(), erreur_systeme(code_connexion_refusee));
  EXPECT_FALSE(connecter_tcp({"pas une adresse", 1}, 100).ok());
}

TEST(Sockets, Datagrammes) {
  auto recepteur = ouvrir_udp({"127.0.0.1", 0});
  ASSERT_TRUE(recepteur.ok()) << recepteur.texte_erreur();
  auto port = port_local(*recepteur);
  ASSERT_TRUE(port.ok());
  ASSERT_TRUE(fixer_delai_reception(*recepteur, 2000).ok());
  auto emetteur = ouvrir_udp();
  ASSERT_TRUE(emetteur.ok());
  EXPECT_TRUE(autoriser_diffusion(*emetteur).ok());

  struct Cas {
    std::size_t taille;
    bool recu;
  };
  const std::vector<Cas> cas = {{0, true}, {10, true}, {2048, true}, {2049, false}, {5, true}};
  for (const auto& c : cas) {
    std::vector<unsigned char> d(c.taille, 'x');
    ASSERT_TRUE(envoyer_datagramme(*emetteur, {"127.0.0.1", *port}, d).ok());
    auto r = recevoir_datagramme(*recepteur, 2048);
    ASSERT_EQ(r.ok(), c.recu) << c.taille;
    if (!r) continue;
    EXPECT_EQ(r->octets, d);
    EXPECT_EQ(r->ip, "127.0.0.1");
  }
  ASSERT_TRUE(fixer_delai_reception(*recepteur, 30).ok());
  EXPECT_FALSE(recevoir_datagramme(*recepteur, 2048).ok());
}

}  // namespace

namespace {

// A receive on a socket holding a cancel flag alone (no deadline) ends once the flag goes up, with kind
// Annulee, although nothing arrives.
TEST(Sockets, ReceptionAvecDrapeauSeulArreteeSurAnnulation) {
  using namespace std::chrono_literals;
  auto paire = paire_sockets();
  ASSERT_TRUE(paire.ok());
  Socket a = std::move(paire->first);
  Socket b = std::move(paire->second);
  std::atomic<bool> annulation{false};
  a.fixer_annulation(&annulation);
  struct Cas {
    const char* nom;
    std::function<Resultat<void>()> recevoir;
  };
  std::vector<unsigned char> tampon(8);
  const Cas cas[] = {
      {"recevoir_exact", [&] { return recevoir_exact(a, std::span(tampon.data(), 1)); }},
      {"recevoir_disponible",
       [&]() -> Resultat<void> {
         auto r = recevoir_disponible(a, tampon);
         if (!r) return r.erreur();
         return succes();
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    annulation.store(false);
    std::atomic<bool> fini{false};
    std::thread leveur([&] {
      std::this_thread::sleep_for(200ms);
      annulation.store(true);
      // Past a generous delay, one byte frees a receive that did not look at the flag.
      const auto limite = std::chrono::steady_clock::now() + 20s;
      while (!fini.load() && std::chrono::steady_clock::now() < limite) std::this_thread::sleep_for(10ms);
      if (!fini.load()) {
        unsigned char o = 'x';
        (void)envoyer_tout(b, std::span(&o, 1));
      }
    });
    auto r = c.recevoir();
    fini.store(true);
    leveur.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erreur().genre, GenreErreur::Annulee) << r.texte_erreur();
  }
}

}  // namespace
