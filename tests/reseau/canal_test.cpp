#include "reseau/canal.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>

#include "reseau/messages.h"
#include "reseau/spake2.h"
#include "reseau/trame.h"
#include "support/support.h"

using kvt_test::octets;

namespace {

std::vector<unsigned char> copie(std::span<const unsigned char> s) { return {s.begin(), s.end()}; }

using kvt_test::cle_de;

// Both ends of a channel over a local socket pair: the old PC's and the new PC's.
struct DeuxBouts {
  CanalChiffre ancien;
  CanalChiffre nouveau;
};

DeuxBouts deux_bouts(const CleSecrete& cle_ancien, const CleSecrete& cle_nouveau) {
  auto paire = paire_sockets();
  EXPECT_TRUE(paire.ok());
  return {ouvrir_canal(std::move(paire->first), cle_ancien), ouvrir_canal_nouveau_pc(std::move(paire->second), cle_nouveau)};
}

TEST(Canal, ClesDeDirection) {
  auto cle = cle_de(7);
  auto b = deux_bouts(cle, cle);
  EXPECT_EQ(b.ancien.cle_envoi.octets, b.nouveau.cle_reception.octets);
  EXPECT_EQ(b.ancien.cle_reception.octets, b.nouveau.cle_envoi.octets);
  EXPECT_NE(b.ancien.cle_envoi.octets, b.ancien.cle_reception.octets);
  EXPECT_NE(b.ancien.cle_envoi.octets, cle.octets);
  EXPECT_EQ(b.ancien.compteur_envoi, 0u);
  EXPECT_EQ(b.nouveau.compteur_reception, 0u);
}

TEST(Canal, TramesDansLesDeuxSens) {
  auto cle = cle_de(9);
  auto b = deux_bouts(cle, cle);
  struct Cas {
    GenreTrame genre;
    std::vector<unsigned char> donnees;
  };
  std::vector<unsigned char> grand(taille_donnees_max);
  for (std::size_t i = 0; i < grand.size(); ++i) grand[i] = static_cast<unsigned char>(i % 251);
  const std::vector<Cas> cas = {
      {GenreTrame::Message, octets("{\"t\":\"ok\"}")}, {GenreTrame::Donnees, {}}, {GenreTrame::Donnees, grand}};
  std::uint64_t n = 0;
  for (const auto& c : cas) {
    std::thread t([&] { ASSERT_TRUE(envoyer_trame_chiffree(b.ancien, c.genre, c.donnees).ok()); });
    auto recue = recevoir_trame_chiffree(b.nouveau);
    t.join();
    ASSERT_TRUE(recue.ok()) << recue.texte_erreur();
    EXPECT_EQ(recue->genre, static_cast<std::uint8_t>(c.genre));
    EXPECT_EQ(copie(recue->donnees), c.donnees);
    ++n;
    EXPECT_EQ(b.ancien.compteur_envoi, n);
    EXPECT_EQ(b.nouveau.compteur_reception, n);
  }
  ASSERT_TRUE(envoyer_trame_chiffree(b.nouveau, GenreTrame::Message, octets("{}")).ok());
  auto retour = recevoir_trame_chiffree(b.ancien);
  ASSERT_TRUE(retour.ok());
  EXPECT_EQ(copie(retour->donnees), octets("{}"));
}

TEST(Canal, TrameNonAuthentifiee) {
  // Each case feeds the new PC's end raw payloads written on the old PC's socket.
  struct Cas {
    std::string nom;
    bool autre_cle;
    bool rejouer;
    bool alterer;
    bool vide;
  };
  const std::vector<Cas> cas = {
      {"autre code", true, false, false, false},
      {"trame rejouée", false, true, false, false},
      {"octet modifié", false, false, true, false},
      {"trame de longueur nulle", false, false, false, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto b = deux_bouts(cle_de(1), cle_de(c.autre_cle ? 2 : 1));
    // Capture the old PC's frames by encrypting them on a private pair, then write them by hand.
    auto capture = paire_sockets();
    ASSERT_TRUE(capture.ok());
    CanalChiffre emetteur;
    emetteur.socket = std::move(capture->first);
    emetteur.cle_envoi.octets = b.ancien.cle_envoi.octets;
    ASSERT_TRUE(envoyer_trame_chiffree(emetteur, GenreTrame::Message, octets("{\"t\":\"bonjour\"}")).ok());
    ASSERT_TRUE(envoyer_trame_chiffree(emetteur, GenreTrame::Message, octets("{\"t\":\"fin\"}")).ok());
    auto premiere = lire_trame(capture->second);
    auto seconde = lire_trame(capture->second);
    ASSERT_TRUE(premiere.ok() && seconde.ok());

    if (c.vide) {
      ASSERT_TRUE(ecrire_trame(b.ancien.socket, std::vector<unsigned char>{}).ok());
    } else if (c.rejouer) {
      ASSERT_TRUE(ecrire_trame(b.ancien.socket, *premiere).ok());
      ASSERT_TRUE(ecrire_trame(b.ancien.socket, *premiere).ok());
      auto une = recevoir_trame_chiffree(b.nouveau);
      ASSERT_TRUE(une.ok());
    } else {
      auto trame = *premiere;
      if (c.alterer) trame[3] ^= 0x20;
      ASSERT_TRUE(ecrire_trame(b.ancien.socket, trame).ok());
    }
    const auto avant = b.nouveau.compteur_reception;
    auto recue = recevoir_trame_chiffree(b.nouveau);
    ASSERT_FALSE(recue.ok());
    EXPECT_EQ(recue.texte_erreur(), "code incorrect ou données modifiées");
    EXPECT_EQ(recue.genre_erreur(), GenreErreur::CodeIncorrect);
    EXPECT_EQ(b.nouveau.compteur_reception, avant);
    if (c.rejouer) {
      // The frame that really comes next still authenticates: the counter did not move.
      ASSERT_TRUE(ecrire_trame(b.ancien.socket, *seconde).ok());
      auto suite = recevoir_trame_chiffree(b.nouveau);
      ASSERT_TRUE(suite.ok()) << suite.texte_erreur();
      EXPECT_EQ(copie(suite->donnees), octets("{\"t\":\"fin\"}"));
    }
  }
}

// Frames that have all arrived before the first is read: read one at a time here, or read ahead by
// the channel's own thread once asked to read on its own (large ones then decrypted side by side),
// the outcome must be the same.
TEST(Canal, TramesDejaArriveesCommeUneAUne) {
  for (bool continu : {false, true})
  // Padding of frame k: none, large for all, or large for even frames only (small frames then come
  // behind large ones still being decrypted).
  for (int mode : {0, 1, 2}) {
  SCOPED_TRACE(::testing::Message() << "bourrage " << mode << (continu ? " en continu" : ""));
  auto bourrage = [mode](int k) { return std::string(mode == 1 || (mode == 2 && k % 2 == 0) ? 300'000 : 0, 'z'); };
  auto cle = cle_de(6);
  auto b = deux_bouts(cle, cle);
  if (continu) lire_en_continu(b.nouveau);
  // The old PC's frames 0 to 5, captured on a private pair.
  auto capture = paire_sockets();
  ASSERT_TRUE(capture.ok());
  CanalChiffre emetteur;
  emetteur.socket = std::move(capture->first);
  emetteur.cle_envoi.octets = b.ancien.cle_envoi.octets;
  std::vector<std::vector<unsigned char>> trames;
  std::thread chiffrement([&] {
    for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(envoyer_trame_chiffree(emetteur, i % 2 ? GenreTrame::Donnees : GenreTrame::Message,
                                         octets("trame " + std::to_string(i) + bourrage(i)))
                      .ok());
  });
  for (int i = 0; i < 6; ++i) trames.push_back(*lire_trame(capture->second));
  chiffrement.join();
  auto alteree = trames[1];
  alteree[5] ^= 0x40;
  // 0, 1 altered, 1, 1 again (a replay), 2, 3, 4, 5, written in one go (small ones have all arrived
  // before the first is read).
  std::thread ecriture([&] {
    for (const auto* t :
         {&trames[0], &alteree, &trames[1], &trames[1], &trames[2], &trames[3], &trames[4], &trames[5]})
      EXPECT_TRUE(ecrire_trame(b.ancien.socket, *t).ok());
  });
  struct Attendu {
    bool ok;
    std::string donnees;
    std::uint64_t compteur_apres;
  };
  const std::vector<Attendu> attendus = {
      {true, "trame 0", 1}, {false, "", 1}, {true, "trame 1", 2}, {false, "", 2},
      {true, "trame 2", 3}, {true, "trame 3", 4}, {true, "trame 4", 5}, {true, "trame 5", 6},
  };
  for (std::size_t i = 0; i < attendus.size(); ++i) {
    SCOPED_TRACE(i);
    auto recue = recevoir_trame_chiffree(b.nouveau);
    EXPECT_EQ(recue.ok(), attendus[i].ok);
    if (recue.ok() != attendus[i].ok) continue;
    if (recue) {
      EXPECT_EQ(std::string(recue->donnees.begin(), recue->donnees.end()),
                attendus[i].donnees + bourrage(attendus[i].donnees.back() - '0'));
      EXPECT_EQ(recue->genre, attendus[i].donnees.back() % 2 ? 1 : 0);
      // The frame's buffer can be taken away with its data from byte 1 on.
      const std::size_t n = recue->donnees.size();
      auto tampon = prendre_trame(b.nouveau, {});
      ASSERT_GE(tampon.size(), n + 1);
      EXPECT_EQ(std::string(tampon.begin() + 1, tampon.begin() + 1 + static_cast<std::ptrdiff_t>(n)),
                attendus[i].donnees + bourrage(attendus[i].donnees.back() - '0'));
    } else {
      EXPECT_EQ(recue.texte_erreur(), "code incorrect ou données modifiées");
    }
    EXPECT_EQ(b.nouveau.compteur_reception, attendus[i].compteur_apres);
  }
  ecriture.join();
  // The end of the stream comes in its turn.
  b.ancien.socket.fermer();
  auto fin = recevoir_trame_chiffree(b.nouveau);
  ASSERT_FALSE(fin.ok());
  EXPECT_EQ(fin.texte_erreur(), texte_connexion_fermee);
  }
}

TEST(Canal, TrameSansOctetDeGenre) {
  auto cle = cle_de(3);
  auto b = deux_bouts(cle, cle);
  // Only the tag travels: the encryption of an empty plaintext under the first nonce.
  std::vector<unsigned char> tag_seul(taille_tag_trame);
  const std::array<unsigned char, 12> nonce{};
  unsigned long long n = 0;
  ASSERT_EQ(crypto_aead_chacha20poly1305_ietf_encrypt(tag_seul.data(), &n, nullptr, 0, nullptr, 0, nullptr,
                                                      nonce.data(), b.ancien.cle_envoi.data()),
            0);
  ASSERT_TRUE(ecrire_trame(b.ancien.socket, tag_seul).ok());
  auto recue = recevoir_trame_chiffree(b.nouveau);
  ASSERT_FALSE(recue.ok());
  EXPECT_EQ(recue.texte_erreur(), "trame vide");
  EXPECT_EQ(b.nouveau.compteur_reception, 1u);
}

TEST(Canal, TailleDesTrames) {
  auto paire = paire_sockets();
  ASSERT_TRUE(paire.ok());
  CanalChiffre canal = ouvrir_canal(std::move(paire->first), cle_de(4));
  std::vector<unsigned char> grand(taille_donnees_max, 0x55);
  std::thread t([&] { ASSERT_TRUE(envoyer_trame_chiffree(canal, GenreTrame::Donnees, grand).ok()); });
  auto lue = lire_trame(paire->second);
  t.join();
  ASSERT_TRUE(lue.ok());
  EXPECT_EQ(lue->size(), 1'048'593u);
  ASSERT_TRUE(envoyer_trame_chiffree(canal, GenreTrame::Message, octets("abc")).ok());
  lue = lire_trame(paire->second);
  ASSERT_TRUE(lue.ok());
  EXPECT_EQ(lue->size(), 3u + 17u);
}

TEST(Canal, Messages) {
  auto cle = cle_de(5);
  auto b = deux_bouts(cle, cle);
  // Every message is one compact line with its keys in byte order.
  struct Cas {
    std::string nom;
    std::function<Resultat<void>(CanalChiffre&)> envoyer;
    std::string attendu;
  };
  const std::vector<Cas> cas = {
      {"bonjour", [](CanalChiffre& c) { return envoyer_message(c, MessageBonjour{"PC-ANCIEN", "bonjour", 1234}); },
       R"({"pc":"PC-ANCIEN","t":"bonjour","total":1234})"},
      {"ok", [](CanalChiffre& c) { return envoyer_message(c, MessageSimple{"ok"}); }, R"({"t":"ok"})"},
      {"fichier",
       [](CanalChiffre& c) { return envoyer_message(c, MessageFichier{1700000000.5, "Documents/é.txt", "fichier", 42}); },
       R"({"mtime":1700000000.5,"rel":"Documents/é.txt","t":"fichier","taille":42})"},
      {"fichier sans date",
       [](CanalChiffre& c) { return envoyer_message(c, MessageFichier{std::nullopt, "a", "fichier", 0}); },
       R"({"mtime":null,"rel":"a","t":"fichier","taille":0})"},
      {"fin_fichier",
       [](CanalChiffre& c) { return envoyer_message(c, MessageFinFichier{true, std::string(64, 'a'), "fin_fichier"}); },
       R"({"complet":true,"hash":")" + std::string(64, 'a') + R"(","t":"fin_fichier"})"},
      {"recu", [](CanalChiffre& c) { return envoyer_message(c, MessageRecu{{"a", "b/c"}, "recu"}); },
       R"({"abimes":["a","b/c"],"t":"recu"})"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ASSERT_TRUE(c.envoyer(b.ancien).ok());
    auto trame = recevoir_trame_chiffree(b.nouveau);
    ASSERT_TRUE(trame.ok());
    EXPECT_EQ(trame->genre, 0);
    EXPECT_EQ(std::string(trame->donnees.begin(), trame->donnees.end()), c.attendu);
  }
  auto salut = ecrire_json_compact(MessageSalut{"kvt-migration-3", "NOUVEAU"});
  ASSERT_TRUE(salut.ok());
  EXPECT_EQ(*salut, R"({"app":"kvt-migration-3","pc":"NOUVEAU"})");

  // Reading: a JSON value; another kind of frame or data that is not JSON fails.
  ASSERT_TRUE(envoyer_message(b.ancien, MessageBonjour{"X", "bonjour", 5}).ok());
  auto lu = recevoir_message(b.nouveau);
  ASSERT_TRUE(lu.ok());
  EXPECT_EQ((*lu)["t"], "bonjour");
  EXPECT_EQ((*lu)["total"], 5);

  ASSERT_TRUE(envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, octets("{}")).ok());
  lu = recevoir_message(b.nouveau);
  ASSERT_FALSE(lu.ok());
  EXPECT_EQ(lu.texte_erreur(), "message inattendu");

  ASSERT_TRUE(envoyer_texte_message(b.ancien, "{\"t\":").ok());
  lu = recevoir_message(b.nouveau);
  ASSERT_FALSE(lu.ok());
  EXPECT_NE(lu.texte_erreur().find("à la ligne 1, colonne 5"), std::string::npos) << lu.texte_erreur();
  EXPECT_NE(lu.genre_erreur(), GenreErreur::CodeIncorrect);
}

}  // namespace

namespace {

// Small frames wait in the channel; they go, in order, with a large frame, when the channel
// receives, or when flushed.
TEST(Canal, EnvoiDiffere) {
  auto cle = cle_de(9);
  auto b = deux_bouts(cle, cle);
  differer_envoi(b.ancien);
  for (const char* m : {"{\"n\":1}", "{\"n\":2}"}) ASSERT_TRUE(envoyer_texte_message(b.ancien, m).ok());
  EXPECT_EQ(octets_en_attente(b.nouveau.socket), 0u);
  const std::vector<unsigned char> grand(300'000, 0x42);
  std::thread gros([&] { EXPECT_TRUE(envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, grand).ok()); });
  for (int n : {1, 2}) {
    auto m = recevoir_message(b.nouveau);
    ASSERT_TRUE(m.ok()) << m.texte_erreur();
    EXPECT_EQ((*m)["n"], n);
  }
  auto donnees = recevoir_trame_chiffree(b.nouveau);
  gros.join();
  ASSERT_TRUE(donnees.ok());
  EXPECT_EQ(donnees->donnees.size(), grand.size());

  // The new PC answers only what it has received: waiting for its answer sends what waits.
  ASSERT_TRUE(envoyer_texte_message(b.ancien, "{\"t\":\"fin\"}").ok());
  std::thread nouveau_pc([&] {
    auto fin = recevoir_message(b.nouveau);
    EXPECT_TRUE(fin.ok() && (*fin)["t"] == "fin");
    EXPECT_TRUE(envoyer_texte_message(b.nouveau, "{\"t\":\"recu\"}").ok());
  });
  auto recu = recevoir_message(b.ancien);
  nouveau_pc.join();
  ASSERT_TRUE(recu.ok()) << recu.texte_erreur();
  EXPECT_EQ((*recu)["t"], "recu");

  ASSERT_TRUE(envoyer_texte_message(b.ancien, "{\"n\":3}").ok());
  ASSERT_TRUE(vider_envoi(b.ancien).ok());
  auto trois = recevoir_message(b.nouveau);
  ASSERT_TRUE(trois.ok());
  EXPECT_EQ((*trois)["n"], 3);
}

// Many small frames of all sizes, far more than the deferred output holds, with large ones among them:
// the sending thread sends each batch while the next is built, and every frame arrives once, in order,
// intact, under the next counter.
TEST(Canal, EnvoiDiffereParLeFilDEnvoi) {
  auto cle = cle_de(9);
  auto b = deux_bouts(cle, cle);
  differer_envoi(b.ancien);
  constexpr std::size_t n = 3000;
  const auto trame = [](std::size_t k) {
    std::vector<unsigned char> t(k % 500 == 499 ? 300'000 : 1 + (k * 37) % 9000);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<unsigned char>(k + i);
    return t;
  };
  std::atomic<std::size_t> recues{0};
  std::thread nouveau_pc([&] {
    for (std::size_t k = 0; k < n; ++k) {
      auto r = recevoir_trame_chiffree(b.nouveau);
      ASSERT_TRUE(r.ok()) << k << " : " << r.texte_erreur();
      ASSERT_EQ(copie(r->donnees), trame(k)) << k;
      recues.store(k + 1);
    }
  });
  for (std::size_t k = 0; k < n; ++k) ASSERT_TRUE(envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, trame(k)).ok()) << k;
  ASSERT_TRUE(vider_envoi(b.ancien).ok());
  nouveau_pc.join();
  EXPECT_EQ(recues.load(), n);
  EXPECT_EQ(b.ancien.compteur_envoi, n);
  EXPECT_EQ(b.nouveau.compteur_reception, n);
}

// The new PC goes away: a send of the sending thread fails, and that failure comes back from a later
// send or from the flush, never as a success; nothing is taken as sent after it.
TEST(Canal, EchecDuFilDEnvoiRendu) {
  auto cle = cle_de(9);
  auto b = deux_bouts(cle, cle);
  differer_envoi(b.ancien);
  b.nouveau.socket.fermer();
  const std::vector<unsigned char> petite(4000, 0x5a);
  bool echec_vu = false;
  for (int i = 0; i < 2000 && !echec_vu; ++i) echec_vu = !envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, petite).ok();
  const auto fin = vider_envoi(b.ancien);
  EXPECT_FALSE(fin.ok());
  EXPECT_FALSE(fin.texte_erreur().empty());
  EXPECT_FALSE(envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, petite).ok() && vider_envoi(b.ancien).ok());
}

// The new PC reads nothing: the sending thread ends up waiting on the full socket, and the caller on it;
// the cancel flag of the old PC's socket ends both waits as a cancel, and the channel then goes without
// hanging.
TEST(Canal, EnvoiDiffereArreteSurAnnuler) {
  auto cle = cle_de(9);
  auto b = deux_bouts(cle, cle);
  std::atomic<bool> annuler{false};
  b.ancien.socket.fixer_annulation(&annuler);
  differer_envoi(b.ancien);
  std::atomic<bool> fini{false};
  std::atomic<int> envois{0};
  Resultat<void> issue = succes();
  std::thread ancien_pc([&] {
    const std::vector<unsigned char> petite(8000, 0x33);
    // Far more than the socket holds: the sending thread ends up waiting, then this one waits for it.
    for (int i = 0; i < 100'000 && issue.ok(); ++i) {
      issue = envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, petite);
      envois.store(i + 1);
    }
    if (issue.ok()) issue = vider_envoi(b.ancien);
    fini.store(true);
  });
  // A few frames in: those that follow cannot all go, so that the sending thread, then this one, wait.
  EXPECT_TRUE(kvt_test::attendre_que([&] { return envois.load() >= 10 || fini.load(); }));
  EXPECT_FALSE(fini.load());
  annuler.store(true);
  const bool arrete = kvt_test::attendre_que([&] { return fini.load(); });
  b.nouveau.socket.fermer();  // whatever still waits fails
  ancien_pc.join();
  EXPECT_TRUE(arrete) << "the wait went on after the cancel";
  ASSERT_FALSE(issue.ok());
  EXPECT_EQ(issue.genre_erreur(), GenreErreur::Annulee);
  b.ancien = CanalChiffre{};
}

}  // namespace

namespace {

// Frame k of a stream: its number, then padding up to `taille` bytes.
std::vector<unsigned char> trame_numerotee(std::size_t k, std::size_t taille) {
  std::vector<unsigned char> t(std::max<std::size_t>(taille, 8), static_cast<unsigned char>(k * 7));
  for (int i = 0; i < 8; ++i) t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(k >> (8 * i));
  return t;
}

std::size_t numero_de(std::span<const unsigned char> donnees) {
  std::size_t k = 0;
  for (int i = 0; i < 8 && static_cast<std::size_t>(i) < donnees.size(); ++i)
    k |= std::size_t{donnees[static_cast<std::size_t>(i)]} << (8 * i);
  return k;
}

// Both ends under the same key, the new PC's reading on its own.
DeuxBouts bouts_en_continu(unsigned char graine) {
  auto cle = cle_de(graine);
  auto b = deux_bouts(cle, cle);
  lire_en_continu(b.nouveau);
  return b;
}

constexpr std::size_t petite = 8 * 1024;
constexpr std::size_t grande = taille_donnees_max;

// What the reading thread holds ahead stays within its frames and bytes, however large the frames; the
// large buffers of frames used do not stay in the ring; every frame comes in order, and the end of the
// stream after the last one, even when the sender has closed with many frames still unread.
TEST(Canal, LectureEnAvanceBornee) {
  struct Cas {
    std::string nom;
    std::vector<std::size_t> tailles;
    bool prendre_grand;  // each frame's buffer taken away for a large one, as the reception does
    // The most frames held ahead at once, seen now and then: within these.
    std::size_t trames_au_moins = 1;
    std::size_t trames_au_plus = trames_lues_en_avance;
  };
  auto suite = [](std::initializer_list<std::pair<std::size_t, std::size_t>> morceaux) {
    std::vector<std::size_t> t;
    for (auto [n, taille] : morceaux) t.insert(t.end(), n, taille);
    return t;
  };
  std::vector<std::size_t> alternees;
  for (int i = 0; i < 60; ++i) alternees.push_back(i % 3 ? petite : grande);
  // Small frames: many ahead at once; large ones: a few.
  const std::size_t grandes_au_plus = octets_lus_en_avance / grande + 2;
  const std::vector<Cas> cas = {
      // Before the first frame is served the ring keeps one place back, and the reader, once stopped
      // there, is woken only when many places are free again: one frame less may be the most seen.
      {"petites", suite({{trames_lues_en_avance + 200, petite}}), false, trames_lues_en_avance - 1},
      // The large buffers given back count against the bytes until they leave the ring: a few frames less.
      {"petites, tampons remplacés par de grands", suite({{trames_lues_en_avance + 200, petite}}), true,
       trames_lues_en_avance / 2},
      {"entre les petits et les grands tampons", suite({{trames_lues_en_avance + 200, taille_tampon_grand - 1024}}),
       false},
      {"grandes", suite({{30, grande}}), false, 2, grandes_au_plus},
      {"grandes puis petites", suite({{30, grande}, {200, petite}}), false},
      {"juste au-dessus du seuil des grands tampons", suite({{120, taille_tampon_grand + 1}}), false},
      {"alternées", alternees, true},
  };
  // Bytes the ring's buffers may keep: small ones in every place, large ones for the frames held.
  const std::size_t anneau_max = trames_lues_en_avance * 2 * taille_tampon_garde + octets_lus_en_avance +
                                 4 * taille_trame_max;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto b = bouts_en_continu(8);
    std::thread envoi([&] {
      for (std::size_t k = 0; k < c.tailles.size(); ++k)
        EXPECT_TRUE(envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, trame_numerotee(k, c.tailles[k])).ok());
      b.ancien.socket.fermer();
    });
    std::size_t plus_de_trames = 0;
    for (std::size_t k = 0; k < c.tailles.size(); ++k) {
      auto recue = recevoir_trame_chiffree(b.nouveau);
      ASSERT_TRUE(recue.ok()) << k << " : " << recue.texte_erreur();
      ASSERT_EQ(numero_de(recue->donnees), k);
      ASSERT_EQ(recue->donnees.size(), std::max<std::size_t>(c.tailles[k], 8));
      if (c.prendre_grand) (void)prendre_trame(b.nouveau, std::vector<unsigned char>(taille_trame_max));
      // Now and then, once the reader has stopped for room or has read everything: its bounds.
      if (k % 25 != 0) continue;
      ASSERT_TRUE(kvt_test::attendre_que([&] {
        const auto e = etat_lecture_continue(b.nouveau);
        return e.attend_place || e.trames == c.tailles.size() - k;
      }));
      const auto e = etat_lecture_continue(b.nouveau);
      EXPECT_LE(e.trames, trames_lues_en_avance);
      EXPECT_LT(e.octets, octets_lus_en_avance + 4 * taille_trame_max);
      EXPECT_LE(e.octets_reserve, octets_lus_en_avance / 2);
      EXPECT_LE(e.octets_anneau, anneau_max);
      plus_de_trames = std::max(plus_de_trames, e.trames);
    }
    envoi.join();
    auto fin = recevoir_trame_chiffree(b.nouveau);
    ASSERT_FALSE(fin.ok());
    EXPECT_EQ(fin.texte_erreur(), texte_connexion_fermee);
    const auto e = etat_lecture_continue(b.nouveau);
    EXPECT_LE(e.octets_anneau, anneau_max);
    EXPECT_LE(e.octets_reserve, octets_lus_en_avance / 2);
    EXPECT_GE(plus_de_trames, c.trames_au_moins);
    EXPECT_LE(plus_de_trames, c.trames_au_plus);
  }
}

// Frames sent in bursts, the sender waiting before each burst until every frame before it is received:
// the reading thread hands each frame over without waiting for more, whatever the sizes before it.
TEST(Canal, RafalesServiesSansAttendreLaSuite) {
  struct Cas {
    std::string nom;
    std::vector<std::vector<std::size_t>> rafales;
  };
  std::vector<std::vector<std::size_t>> une_a_une(20, {petite});
  const std::vector<Cas> cas = {
      {"petites une à une", une_a_une},
      {"rafales de petites, puis une seule", {std::vector<std::size_t>(40, petite), {petite},
                                               std::vector<std::size_t>(17, petite), {petite}, {64}}},
      {"grandes et petites", {{grande}, {petite}, {grande, petite}, {petite, grande}, {petite}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto b = bouts_en_continu(9);
    std::atomic<std::size_t> recues{0};
    std::thread envoi([&] {
      std::size_t k = 0;
      for (const auto& rafale : c.rafales) {
        EXPECT_TRUE(kvt_test::attendre_que([&] { return recues.load() == k; })) << "trame " << k;
        for (std::size_t taille : rafale)
          EXPECT_TRUE(envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, trame_numerotee(k++, taille)).ok());
      }
    });
    std::size_t total = 0;
    for (const auto& rafale : c.rafales) total += rafale.size();
    for (std::size_t k = 0; k < total; ++k) {
      auto recue = recevoir_trame_chiffree(b.nouveau);
      ASSERT_TRUE(recue.ok()) << k << " : " << recue.texte_erreur();
      EXPECT_EQ(numero_de(recue->donnees), k);
      recues.store(k + 1);
    }
    envoi.join();
  }
}

// The channel goes away while its reader waits for the socket or for room in a full ring, frames
// still unread: it stops at once, and the sender's writes then fail instead of waiting.
TEST(Canal, ArretAvecTramesLuesEnAvance) {
  struct Cas {
    std::string nom;
    std::size_t trames;
    std::size_t taille;
  };
  const std::vector<Cas> cas = {
      {"le lecteur attend le réseau", 3, petite},
      {"le lecteur attend de la place, petites trames", 500, petite},
      {"le lecteur attend de la place, grandes trames", 60, grande},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto b = bouts_en_continu(10);
    std::thread envoi([&] {
      for (std::size_t k = 0; k < c.trames; ++k)
        if (!envoyer_trame_chiffree(b.ancien, GenreTrame::Donnees, trame_numerotee(k, c.taille)).ok()) break;
    });
    {
      CanalChiffre nouveau = std::move(b.nouveau);
      auto premiere = recevoir_trame_chiffree(nouveau);
      ASSERT_TRUE(premiere.ok());
      EXPECT_EQ(numero_de(premiere->donnees), 0u);
      ASSERT_TRUE(kvt_test::attendre_que([&] {
        const auto e = etat_lecture_continue(nouveau);
        return e.attend_place || e.trames == c.trames;
      }));
    }
    envoi.join();
  }
}

}  // namespace
