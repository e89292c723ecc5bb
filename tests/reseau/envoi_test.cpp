/*
 * Tests the old PC's sending side. File sends and in-memory byte sends go over an encrypted
 * channel on a socket pair, and a recording receiver checks the exact frames, the digest or
 * failure kind returned, and the progress count. Connection to a new PC runs against a scripted
 * loopback server that breaks the greeting, key exchange, confirmation or receipt at one step.
 * Cancellation tests check that every long wait ends on the cancel flag and run in an isolated
 * network space. Journal reads until its stream ends, so the sending side must be closed or
 * destroyed before fin(), or the join never returns.
 */
#include "reseau/envoi.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fmt/format.h>

#include "commun/empreinte.h"
#include "reseau/espace_isole.h"
#include "plateforme/systeme.h"
#include "reseau/socket_brute.h"
#include "reseau/spake2.h"
#include "reseau/trame.h"
#include "support/support.h"

namespace {

using kvt_test::attendre_que;
using kvt_test::cle_de;

// The new PC's end of a socket pair, writing down every frame it receives until the stream ends:
// a JSON message as its text, a data frame as "données <n>".
struct Journal {
  // Opened in the new PC's role with the same key, cle_de(8), as the old side's ouvrir_canal, so
  // every frame the old side sends can be decrypted here.
  CanalChiffre nouveau;
  std::vector<std::string> trames;
  std::thread fil;
  // The reading thread starts only in the constructor body, after nouveau and trames are built.
  // This holds because both are declared before fil.
  explicit Journal(Socket socket) : nouveau(ouvrir_canal_nouveau_pc(std::move(socket), cle_de(8))) {
    fil = std::thread([this] {
      for (;;) {
        // The loop ends on the first frame that does not arrive, whether the stream ended or the
        // frame could not be read. trames keeps everything received before that.
        auto t = recevoir_trame_chiffree(nouveau);
        if (!t) return;
        // Kind 0 is a JSON message and is kept as its text. Any other kind is kept only as its
        // size, so tests compare data frame sizes and never their bytes.
        if (t->genre == 0)
          trames.emplace_back(t->donnees.begin(), t->donnees.end());
        else
          trames.push_back("données " + std::to_string(t->donnees.size()));
      }
    });
  }
  // Waits for the reading thread to see the end of the stream. trames is read only after the join,
  // so it needs no lock.
  std::vector<std::string> fin() {
    fil.join();
    return trames;
  }
};

// A source that gives its bytes in reads of the given sizes, then fails or ends.
LectureSource source(const std::string& contenu, std::vector<std::size_t> morceaux, std::optional<std::string> echec) {
  // The counters live behind shared pointers, so every copy of the returned lambda advances the
  // same position. The cancel wrapper copies it by value and relies on this.
  auto position = std::make_shared<std::size_t>(0);
  auto rang = std::make_shared<std::size_t>(0);
  return [=](std::span<unsigned char> tampon) -> Resultat<std::size_t> {
    // Once the listed sizes are used up or the content is exhausted, the source returns the given
    // failure, or else 0 to mean the end. For example, "abcdefgh" with {3, 100} reads 3, then
    // min(100, buffer, 5) = 5, then 0.
    if (*rang >= morceaux.size() || *position >= contenu.size()) {
      if (echec) return Erreur{*echec};
      return std::size_t{0};
    }
    // Each read is capped by its listed size, by the caller's buffer and by what remains. In the
    // "more than a MiB" case the buffer is what limits the first read to 1048576 bytes, leaving 10
    // for the second.
    std::size_t n = std::min({morceaux[(*rang)++], tampon.size(), contenu.size() - *position});
    std::copy_n(contenu.begin() + static_cast<std::ptrdiff_t>(*position), n, tampon.begin());
    *position += n;
    return n;
  };
}

// Each case sends one file through a fresh socket pair and checks four things: the exact frame
// list, the digest or failure returned, the failure's kind and p.fait. When cancelled before or
// during the send, fait stays 0 even though a header or one data frame went out. A failed read
// still sends fin_fichier with complet false, and its hash covers the bytes actually sent.
TEST(EnvoiFichier, MessagesEtIssues) {
  const std::string gros(taille_donnees_max + 10, 'g');
  // Five full frames plus 3 bytes gives six data frames, enough to take the chained path. A letter
  // placed every 4093 bytes makes the chunks differ, so reordered chunks change the digest.
  std::string chaine(5 * taille_donnees_max + 3, 'c');
  for (std::size_t i = 0; i < chaine.size(); i += 4093) chaine[i] = static_cast<char>('a' + i % 26);
  struct Cas {
    std::string nom;
    std::string contenu;
    std::vector<std::size_t> morceaux;
    std::optional<std::string> echec;
    double mtime;
    bool annuler_avant;
    bool annuler_pendant;
    std::vector<std::string> attendu;
    std::string issue;  // digest, or "Source:<texte>", "Annule"
    std::uint64_t fait;
  };
  // Keys are in alphabetical order, as the other expected messages show. fmt prints the bool as
  // true or false.
  auto fin_fichier = [](bool complet, std::string_view octets) {
    return fmt::format(R"({{"complet":{},"hash":"{}","t":"fin_fichier"}})", complet, empreinte_hex(octets));
  };
  const std::vector<Cas> cas = {
      {"deux lectures", "abcdefgh", {3, 100}, std::nullopt, 1.5, false, false,
       {R"({"mtime":1.5,"rel":"Documents/a.txt","t":"fichier","taille":8})", "données 3", "données 5",
        fin_fichier(true, "abcdefgh")},
       empreinte_hex(std::string_view("abcdefgh")), 8},
      {"neuf lectures, plus que les trames chiffrées ensemble", "abcdefghi", {1, 1, 1, 1, 1, 1, 1, 1, 1},
       std::nullopt, 2.0, false, false,
       {R"({"mtime":2.0,"rel":"Documents/a.txt","t":"fichier","taille":9})", "données 1", "données 1", "données 1",
        "données 1", "données 1", "données 1", "données 1", "données 1", "données 1", fin_fichier(true, "abcdefghi")},
       empreinte_hex(std::string_view("abcdefghi")), 9},
      {"vide", "", {}, std::nullopt, 0, false, false,
       {R"({"mtime":0.0,"rel":"Documents/a.txt","t":"fichier","taille":0})", fin_fichier(true, "")},
       empreinte_hex(std::string_view("")), 0},
      {"date qui n'est pas un nombre fini", "x", {1}, std::nullopt, std::numeric_limits<double>::quiet_NaN(), false,
       false,
       {R"({"mtime":null,"rel":"Documents/a.txt","t":"fichier","taille":1})", "données 1", fin_fichier(true, "x")},
       empreinte_hex(std::string_view("x")), 1},
      {"plus d'un Mio par lecture demandée", gros, {gros.size(), gros.size()}, std::nullopt, 0, false, false,
       {fmt::format(R"({{"mtime":0.0,"rel":"Documents/a.txt","t":"fichier","taille":{}}})", gros.size()),
        "données 1048576", "données 10", fin_fichier(true, gros)},
       empreinte_hex(std::string_view(gros)), gros.size()},
      {"lecture qui échoue", "abcdef", {4}, "fichier ouvert (os error 32)", 0, false, false,
       {R"({"mtime":0.0,"rel":"Documents/a.txt","t":"fichier","taille":6})", "données 4", fin_fichier(false, "abcd")},
       "Source:fichier ouvert (os error 32)", 4},
      // Files larger than four frames are read, hashed, encrypted and sent by a chain of threads.
      {"en chaîne", chaine, std::vector<std::size_t>(6, taille_donnees_max), std::nullopt, 0, false, false,
       {fmt::format(R"({{"mtime":0.0,"rel":"Documents/a.txt","t":"fichier","taille":{}}})", chaine.size()),
        "données 1048576", "données 1048576", "données 1048576", "données 1048576", "données 1048576",
        "données 3", fin_fichier(true, chaine)},
       empreinte_hex(std::string_view(chaine)), chaine.size()},
      {"en chaîne, lecture qui échoue", chaine, {taille_donnees_max, 7}, "disque illisible (os error 5)", 0, false,
       false,
       {fmt::format(R"({{"mtime":0.0,"rel":"Documents/a.txt","t":"fichier","taille":{}}})", chaine.size()),
        "données 1048576", "données 7", fin_fichier(false, chaine.substr(0, taille_donnees_max + 7))},
       "Source:disque illisible (os error 5)", taille_donnees_max + 7},
      {"annulé avant", "abc", {3}, std::nullopt, 0, true, false,
       {R"({"mtime":0.0,"rel":"Documents/a.txt","t":"fichier","taille":3})"}, "Annule", 0},
      {"annulé pendant", "abcdef", {2, 2, 2}, std::nullopt, 0, false, true,
       {R"({"mtime":0.0,"rel":"Documents/a.txt","t":"fichier","taille":6})", "données 2"}, "Annule", 0},
      {"annulé pendant, en chaîne", chaine, std::vector<std::size_t>(6, taille_donnees_max), std::nullopt, 0, false,
       true,
       {fmt::format(R"({{"mtime":0.0,"rel":"Documents/a.txt","t":"fichier","taille":{}}})", chaine.size()),
        "données 1048576"},
       "Annule", 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto paire = paire_sockets();
    ASSERT_TRUE(paire.ok());
    CanalChiffre ancien = ouvrir_canal(std::move(paire->first), cle_de(8));
    Journal journal(std::move(paire->second));
    Progression p;
    p.annuler = c.annuler_avant;
    LectureSource lire = source(c.contenu, c.morceaux, c.echec);
    // The wrapper raises the flag after each read returns. So the bytes of the first read still go
    // out as one frame, and nothing after them does.
    if (c.annuler_pendant) {
      lire = [&p, l = lire](std::span<unsigned char> t) {
        auto r = l(t);
        p.annuler = true;
        return r;
      };
    }
    // The issue is a variant: the digest string on success, or an ErreurEnvoi giving the kind of
    // failure.
    auto issue = envoyer_fichier_canal(ancien, "Documents/a.txt", lire, c.contenu.size(), c.mtime, p);
    // Closing the old socket ends the journal's reading loop. Without it, fin() would block.
    ancien.socket.fermer();
    EXPECT_EQ(journal.fin(), c.attendu);
    std::string texte;
    if (auto* e = std::get_if<std::string>(&issue)) texte = *e;
    else {
      auto& echec = std::get<ErreurEnvoi>(issue);
      // A source failure or a cancel leaves the connection usable, so neither may be reported as
      // Fatale.
      texte = echec.genre == ErreurEnvoi::Genre::Annule ? "Annule" : "Source:" + echec.texte;
      EXPECT_NE(echec.genre, ErreurEnvoi::Genre::Fatale);
    }
    EXPECT_EQ(texte, c.issue);
    EXPECT_EQ(p.fait.load(), c.fait);
  }
}

// The peer's end is closed before anything is sent. Both the file send and the in-memory send must
// report the same text: the "Transfert interrompu" prefix followed by the system's message for a
// lost connection. The file send must also mark the failure Fatale.
TEST(EnvoiFichier, ConnexionPerdue) {
  const std::string texte_connexion_perdue = "Transfert interrompu : " + erreur_systeme(kvt_test::code_connexion_perdue);
  auto paire = paire_sockets();
  ASSERT_TRUE(paire.ok());
  CanalChiffre ancien = ouvrir_canal(std::move(paire->first), cle_de(8));
  paire->second.fermer();
  Progression p;
  auto issue = envoyer_fichier_canal(ancien, "a", source("abc", {3}, std::nullopt), 3, 0, p);
  auto* echec = std::get_if<ErreurEnvoi>(&issue);
  ASSERT_NE(echec, nullptr);
  EXPECT_EQ(echec->genre, ErreurEnvoi::Genre::Fatale);
  EXPECT_EQ(echec->texte, texte_connexion_perdue);
  // Bytes built in memory: the same failure text.
  auto r = envoyer_octets_canal(ancien, "manifest.json", std::vector<unsigned char>{'{', '}'});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.texte_erreur(), texte_connexion_perdue);
}

// Bytes held in memory go out as a regular file would: a header with mtime 0.0 and taille 13, one
// data frame of 13 bytes, then fin_fichier with complet true.
TEST(EnvoiFichier, OctetsEnMemoire) {
  auto paire = paire_sockets();
  ASSERT_TRUE(paire.ok());
  CanalChiffre ancien = ouvrir_canal(std::move(paire->first), cle_de(8));
  Journal journal(std::move(paire->second));
  const std::string json = R"({"version":3})";
  ASSERT_TRUE(envoyer_octets_canal(ancien, "manifest.json", std::vector<unsigned char>(json.begin(), json.end())).ok());
  ancien.socket.fermer();
  EXPECT_EQ(journal.fin(),
            (std::vector<std::string>{R"({"mtime":0.0,"rel":"manifest.json","t":"fichier","taille":13})", "données 13",
                                      fmt::format(R"({{"complet":true,"hash":"{}","t":"fin_fichier"}})",
                                                  empreinte_hex(std::string_view(json)))}));
}

// A file read whole and made ready on another thread goes out as the same frames as when it is sent in its
// turn: alone, after another file, with the output deferred or not.
TEST(EnvoiFichier, FichierPretCommeFichierLu) {
  const std::string gros(taille_donnees_max + 10, 'g');
  struct Cas {
    std::string nom;
    std::string contenu;
    double mtime;
    bool differe;
  };
  const std::vector<Cas> cas = {
      {"petit", "abcdefgh", 1.5, false},
      {"petit, envoi différé", "abcdefgh", 1.5, true},
      {"vide", "", 0, true},
      {"date qui n'est pas un nombre fini", "x", std::numeric_limits<double>::quiet_NaN(), true},
      {"plus d'un Mio", gros, 2.0, false},
      {"plus d'un Mio, envoi différé", gros, 2.0, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::span<const unsigned char> octets(reinterpret_cast<const unsigned char*>(c.contenu.data()),
                                                c.contenu.size());
    // The digest is computed once and handed to both ways of sending, so neither way hashes the
    // content itself.
    const std::string empreinte = empreinte_hex(std::string_view(c.contenu));
    // Each way, after a first file sent in its turn: the counters follow on.
    std::vector<std::vector<std::string>> recus;
    // The first run reads the content through lecture_memoire. The second builds the frames up
    // front with trames_fichier_lu and sends them with envoyer_trames_fichier. The journals of the
    // two runs must match exactly.
    for (const bool pret : {false, true}) {
      auto paire = paire_sockets();
      ASSERT_TRUE(paire.ok());
      Journal journal(std::move(paire->second));
      // Gone before the journal ends: its sending thread holds a handle of the socket.
      auto ancien_seul = std::make_unique<CanalChiffre>(ouvrir_canal(std::move(paire->first), cle_de(8)));
      CanalChiffre& ancien = *ancien_seul;
      if (c.differe) differer_envoi(ancien);
      Progression p;
      // A first file sent beforehand means the second one goes out on a channel whose counters
      // have already moved, which is what "the counters follow on" checks.
      auto avant = envoyer_fichier_canal(ancien, "Documents/avant.txt", source("av", {2}, std::nullopt), 2, 0, p);
      ASSERT_TRUE(std::holds_alternative<std::string>(avant));
      ResultatEnvoi issue;
      if (pret) {
        // Starts non-empty so the test shows trames_fichier_lu clears its output before writing.
        std::vector<unsigned char> trames{'x'};  // cleared first
        ASSERT_TRUE(trames_fichier_lu(trames, "Documents/a.txt", octets, empreinte, c.mtime));
        issue = envoyer_trames_fichier(ancien, trames, empreinte, p);
      } else {
        issue = envoyer_fichier_canal(ancien, "Documents/a.txt", lecture_memoire(octets), octets.size(), c.mtime, p,
                                      &empreinte);
      }
      // With deferred output, anything still queued is flushed here, before the channel is
      // destroyed.
      ASSERT_TRUE(vider_envoi(ancien).ok());
      ancien_seul.reset();
      recus.push_back(journal.fin());
      ASSERT_TRUE(std::holds_alternative<std::string>(issue));
      EXPECT_EQ(std::get<std::string>(issue), empreinte);
      // 2 counts the bytes of "av" sent first, so fait sums across both files on the same
      // Progression.
      EXPECT_EQ(p.fait.load(), 2 + c.contenu.size());
    }
    EXPECT_EQ(recus[1], recus[0]);
    // There are 3 frames for "av" (header, data, end), then a header, ceil(size / max) data frames
    // and an end. For example, 1 MiB + 10 bytes gives 2 data frames and 7 frames in all, while
    // empty content gives 0 data frames and 5 in all.
    EXPECT_EQ(recus[1].size(), 2 + (c.contenu.size() + taille_donnees_max - 1) / taille_donnees_max + 2 + 1);
  }
}

// Valid frames for "ab" are built, then damaged in three ways. In every case the journal must stay
// empty and fait 0, so the whole batch is checked before any frame is sent.
TEST(EnvoiFichier, FichierPretRienEnvoye) {
  std::vector<unsigned char> trames;
  ASSERT_TRUE(trames_fichier_lu(trames, "a", std::vector<unsigned char>{'a', 'b'}, "h", 0));
  std::vector<unsigned char> tronquees(trames.begin(), trames.end() - 1);
  std::vector<unsigned char> genre_inconnu = trames;
  // As the cases' names show, byte 4 holds the first frame's kind and byte 0 begins its length. 7
  // is an unknown kind, and 0x7f in byte 0 makes the length run past the buffer.
  genre_inconnu[4] = 7;
  std::vector<unsigned char> longueur_fausse = trames;
  longueur_fausse[0] = 0x7f;
  struct Cas {
    std::string nom;
    std::vector<unsigned char> trames;
    bool annuler;
    std::string issue;  // "Annule", or the fatal failure's text
  };
  const std::vector<Cas> cas = {
      {"annulé avant", trames, true, "Annule"},
      {"trames tronquées", tronquees, false, "Transfert interrompu : chiffrement"},
      {"genre inconnu", genre_inconnu, false, "Transfert interrompu : chiffrement"},
      {"longueur au-delà des trames", longueur_fausse, false, "Transfert interrompu : chiffrement"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto paire = paire_sockets();
    ASSERT_TRUE(paire.ok());
    Journal journal(std::move(paire->second));
    auto ancien = std::make_unique<CanalChiffre>(ouvrir_canal(std::move(paire->first), cle_de(8)));
    differer_envoi(*ancien);
    Progression p;
    p.annuler = c.annuler;
    // Cancelling beforehand reports Annule. Every malformed batch reports the fatal text ending in
    // "chiffrement", even though the encryption itself did not fail.
    auto issue = envoyer_trames_fichier(*ancien, c.trames, "h", p);
    ASSERT_TRUE(vider_envoi(*ancien).ok());
    ancien.reset();
    EXPECT_TRUE(journal.fin().empty());
    auto* echec = std::get_if<ErreurEnvoi>(&issue);
    ASSERT_NE(echec, nullptr);
    EXPECT_EQ(echec->genre == ErreurEnvoi::Genre::Annule ? "Annule" : echec->texte, c.issue);
    EXPECT_EQ(p.fait.load(), 0u);
  }
}

// A server on an ephemeral loopback port that plays a scripted new PC for one connection.
struct FauxNouveauPc {
  // Port 0 lets the system choose a free port, which port then reads back. ecouteur is declared
  // before port and fil, so it exists before either uses it.
  Socket ecouteur = ecouter_tcp({"127.0.0.1", 0}).valeur();
  std::uint16_t port = port_local(ecouteur).valeur();
  std::thread fil;
  explicit FauxNouveauPc(std::function<void(Socket&)> script) {
    fil = std::thread([this, script] {
      // Accepts a single connection. The script runs only when accepting succeeds and yields a
      // connection, so a failed accept just ends the thread.
      auto c = accepter_connexion(ecouteur);
      if (c && *c) script((*c)->socket);
    });
  }
  // Joining in the destructor makes each case's script finish before the next case starts its own
  // server.
  ~FauxNouveauPc() { attendre(); }
  void attendre() {
    if (fil.joinable()) fil.join();
  }
  std::string adresse() const { return "127.0.0.1:" + std::to_string(port); }
};

// Sends the greeting frame the old PC expects first. The default text names the expected program.
// A write failure is ignored because the old side's outcome is what gets checked.
void salut(Socket& s, std::string texte = R"({"app":"kvt-migration-3","pc":"NOUVEAU"})") {
  (void)ecrire_trame(s, std::vector<unsigned char>(texte.begin(), texte.end()));
}

// Waits of a few seconds, so a case whose server goes silent fails quickly instead of hanging.
ReglagesEnvoi reglages_courts() {
  ReglagesEnvoi r;
  r.delai_connexion_ms = 2000;
  r.delai_reception_ms = 3000;
  r.delai_recu_ms = 3000;
  return r;
}

// Each script breaks the handshake at one step. The expected text shows which step the old PC
// blames: a wrong program, no answer, a refused connection, an impossible key exchange or a
// refused code.
TEST(ConnexionNouveauPc, Echecs) {
  struct Cas {
    std::string nom;
    std::function<void(Socket&)> script;
    std::string attendu;
  };
  const std::vector<Cas> cas = {
      {"autre programme", [](Socket& s) { salut(s, R"({"app":"autre","pc":"X"})"); },
       "Ce PC n'attend pas une migration (ou utilise une autre version de Korvanet Migration)."},
      {"salut qui n'est pas du JSON", [](Socket& s) { salut(s, "kvt-migration-3"); },
       "Ce PC n'attend pas une migration (ou utilise une autre version de Korvanet Migration)."},
      {"pas de salut", [](Socket& s) { s.fermer(); },
       std::string("Pas de réponse du nouveau PC : ") + texte_connexion_fermee},
      {"salut trop long", [](Socket& s) { (void)envoyer_tout(s, std::vector<unsigned char>{0xff, 0, 0, 0}); },
       "Pas de réponse du nouveau PC : trame invalide"},
      {"pas de message d'échange", [](Socket& s) {
         salut(s);
         (void)lire_trame(s);
       },
       std::string("Connexion refusée : ") + texte_connexion_fermee},
      {"message d'échange invalide", [](Socket& s) {
         salut(s);
         (void)lire_trame(s);
         // A 33-byte exchange message of zeros starting with 'S'. The old PC cannot derive a key
         // from it.
         std::vector<unsigned char> m(33, 0);
         m[0] = 'S';
         (void)ecrire_trame(s, m);
       },
       "Échange de clés impossible."},
      {"code différent", [](Socket& s) {
         salut(s);
         auto pair = lire_trame(s);
         // Pairing with "999999" while the old PC uses "123456" gives different keys. The old
         // side's encrypted "bonjour" cannot be read here, so this side closes, and the old PC
         // reports that the code was refused.
         auto debut = debut_spake2("999999");
         (void)ecrire_trame(s, debut->message);
         (void)lire_trame(s);  // "bonjour", which this side cannot read: it closes
       },
       "Code refusé par le nouveau PC. Vérifie les 6 chiffres affichés sur son écran."},
      {"réponse autre que ok", [](Socket& s) {
         salut(s);
         auto pair = lire_trame(s);
         auto debut = debut_spake2("123456");
         (void)ecrire_trame(s, debut->message);
         auto cle = fin_spake2(debut->etat, *pair);
         // Here the key is right, but the answer is {"t":"non"} instead of "ok". It is reported
         // with the same refused-code text.
         CanalChiffre c = ouvrir_canal_nouveau_pc(std::move(s), *cle);
         (void)recevoir_message(c);
         (void)envoyer_texte_message(c, R"({"t":"non"})");
       },
       "Code refusé par le nouveau PC. Vérifie les 6 chiffres affichés sur son écran."},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    FauxNouveauPc faux(c.script);
    auto canal = connecter_nouveau_pc(faux.adresse(), "123456", 0, reglages_courts());
    ASSERT_FALSE(canal.ok());
    EXPECT_EQ(canal.texte_erreur(), c.attendu);
  }
}

// An IPv6 literal, a host name, an empty string and port 99999 are refused as invalid addresses
// without any attempt to connect. A port freed just before is refused by the system, and its error
// text is included.
TEST(ConnexionNouveauPc, Adresses) {
  // A port just released: nothing listens there.
  std::uint16_t libre = 0;
  {
    auto e = ecouter_tcp({"127.0.0.1", 0});
    // The listener goes out of scope at the end of this block, so its port is released by the time
    // the cases run.
    libre = *port_local(*e);
  }
  struct Cas {
    std::string adresse;
    std::string attendu;
  };
  const std::vector<Cas> cas = {
      {"::1", "Adresse invalide : ::1"},
      {"nouveau-pc", "Adresse invalide : nouveau-pc"},
      {"", "Adresse invalide : "},
      {"127.0.0.1:99999", "Adresse invalide : 127.0.0.1:99999"},
      {"127.0.0.1:" + std::to_string(libre),
       "Impossible de joindre le nouveau PC (127.0.0.1:" + std::to_string(libre) +
           ") : " + erreur_systeme(kvt_test::code_connexion_refusee)},
  };
  for (const auto& c : cas) {
    auto canal = connecter_nouveau_pc(c.adresse, "123456", 0, reglages_courts());
    ASSERT_FALSE(canal.ok()) << c.adresse;
    EXPECT_EQ(canal.texte_erreur(), c.attendu);
  }
}

// The code " 012 345 " with spaces pairs with the fake's "012345". The total passed, 98765, must
// show up in the "bonjour" message. Each case then varies the receipt answer given to "fin".
TEST(ConnexionNouveauPc, AppairageEtFin) {
  struct Cas {
    std::string nom;
    std::string reponse;  // empty: the connection closes
    bool ok;
    std::vector<std::string> abimes;
    std::string erreur;
  };
  const std::vector<Cas> cas = {
      {"abimés", R"({"t":"recu","abimes":[1,"a",null,"b/c"]})", true, {"a", "b/c"}, ""},
      {"sans liste", R"({"t":"recu"})", true, {}, ""},
      {"liste qui n'en est pas une", R"({"t":"recu","abimes":"a"})", true, {}, ""},
      {"autre réponse", R"({"t":"ok"})", false, {}, "Le nouveau PC n'a pas confirmé la réception."},
      {"fermée", "", false, {},
       std::string("Le nouveau PC n'a pas confirmé la réception : ") + texte_connexion_fermee},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    std::string bonjour;
    std::string fin;
    FauxNouveauPc faux([&](Socket& s) {
      salut(s);
      auto pair = lire_trame(s);
      auto debut = debut_spake2("012345");
      (void)ecrire_trame(s, debut->message);
      auto cle = fin_spake2(debut->etat, *pair);
      CanalChiffre canal = ouvrir_canal_nouveau_pc(std::move(s), *cle);
      // After pairing, the fake reads "bonjour", answers "ok", reads "fin", and answers with the
      // case's reply. An empty reply closes the connection without a message.
      auto b = recevoir_trame_chiffree(canal);
      if (!b) return;
      bonjour.assign(b->donnees.begin(), b->donnees.end());
      (void)envoyer_texte_message(canal, R"({"t":"ok"})");
      auto f = recevoir_trame_chiffree(canal);
      if (!f) return;
      fin.assign(f->donnees.begin(), f->donnees.end());
      if (!c.reponse.empty()) (void)envoyer_texte_message(canal, c.reponse);
    });
    auto canal = connecter_nouveau_pc(faux.adresse(), " 012 345 ", 98765, reglages_courts());
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    // One message has gone each way after connecting: "bonjour" out and "ok" in.
    EXPECT_EQ(canal->compteur_envoi, 1u);
    EXPECT_EQ(canal->compteur_reception, 1u);
    auto abimes = terminer_envoi_canal(*canal, reglages_courts());
    EXPECT_EQ(abimes.ok(), c.ok);
    if (abimes) {
      EXPECT_EQ(*abimes, c.abimes);
    } else {
      EXPECT_EQ(abimes.texte_erreur(), c.erreur);
    }
    // fin and bonjour are written on the fake's thread, so they are read only after it is joined.
    faux.attendre();
    EXPECT_EQ(fin, R"({"t":"fin"})");
    // The keys of "bonjour" come in alphabetical order: pc first, then t and total last.
    EXPECT_EQ(bonjour.substr(0, 6), R"({"pc":)");
    EXPECT_NE(bonjour.find(R"(,"t":"bonjour","total":98765})"), std::string::npos) << bonjour;
  }
}

// Runs the AnnulationEnvoiIsolee tests through executer_dans_espace_isole and expects it to return
// 0. The test is skipped when already inside, so it does not start itself again.
TEST(AnnulationEnvoi, DansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole("AnnulationEnvoiIsolee.*"), 0);
}

// Every wait ten minutes long: only the cancel flag can end them within the test.
ReglagesEnvoi reglages_longs() {
  ReglagesEnvoi r;
  r.delai_connexion_ms = 600'000;
  r.delai_reception_ms = 600'000;
  r.delai_recu_ms = 600'000;
  return r;
}

// True when /proc/net/tcp shows a connection of this process's network in SYN_SENT towards the port.
bool connexion_en_cours_vers(std::uint16_t port) {
  // The first line of /proc/net/tcp is a header. Each row then gives a slot, the local and remote
  // address as hex "addr:port", and the state, where "02" is SYN_SENT. The port is the last four
  // hex digits of the remote field, so "0100007F:1F90" gives 0x1F90 = 8080.
  std::ifstream f("/proc/net/tcp");
  std::string ligne;
  std::getline(f, ligne);
  while (std::getline(f, ligne)) {
    std::istringstream champs(ligne);
    std::string rang, locale, distante, etat;
    champs >> rang >> locale >> distante >> etat;
    if (etat == "02" && distante.size() > 5 && std::stoul(distante.substr(distante.size() - 4), nullptr, 16) == port)
      return true;
  }
  return false;
}

// The new PC's side of a pairing with the code "123456", up to "ok" sent.
std::optional<CanalChiffre> appairer_faux(Socket& s) {
  salut(s);
  auto pair = lire_trame(s);
  if (!pair) return std::nullopt;
  auto debut = debut_spake2("123456");
  if (!ecrire_trame(s, debut->message)) return std::nullopt;
  auto cle = fin_spake2(debut->etat, *pair);
  if (!cle) return std::nullopt;
  CanalChiffre canal = ouvrir_canal_nouveau_pc(std::move(s), *cle);
  if (!recevoir_message(canal) || !envoyer_texte_message(canal, R"({"t":"ok"})")) return std::nullopt;
  return canal;
}

// Until the old PC closes (or the test lets go of the connection).
void attendre_la_fin(Socket& s, const std::atomic<bool>& lacher) {
  (void)fixer_delai_reception(s, 100);
  std::vector<unsigned char> tampon(4096);
  // A 100 ms receive timeout, set just above, lets the loop check lacher often. A timeout
  // (code_rien_recu) keeps it waiting, while data is discarded and any other error or a closed
  // stream ends it.
  while (!lacher.load()) {
    auto lus = recevoir_disponible(s, tampon);
    if (!lus && lus.texte_erreur() != erreur_systeme(kvt_test::code_rien_recu)) return;
  }
}

// Runs `envoi` on a thread of its own and raises the cancel flag once `atteint` holds; then `lacher` lets go
// whatever might still hold the thread, which is joined. Whether the state was reached, and whether the
// thread ended after the cancel without being let go.
struct ApresAnnulation {
  // atteint: whether the awaited state was reached. arrete: whether the thread finished after the
  // flag went up, before anything was let go.
  bool atteint = false;
  bool arrete = false;
};
ApresAnnulation annuler_quand(Progression& p, const std::function<bool()>& atteint, const std::function<void()>& envoi,
                              const std::function<void()>& lacher) {
  // envoi runs on its own thread, which captures locals by reference. This works because the
  // thread is joined before they go out of scope.
  std::atomic<bool> fini{false};
  std::thread fil([&] {
    envoi();
    fini.store(true);
  });
  ApresAnnulation a;
  a.atteint = attendre_que(atteint);
  // The flag goes up even when the state was never reached, so the thread still has a way to end.
  p.annuler.store(true);
  a.arrete = attendre_que([&] { return fini.load(); });
  // Letting go comes only after arrete is recorded, so arrete reflects the flag alone and not a
  // closed socket.
  lacher();
  fil.join();
  return a;
}

// The old PC waits for the new one at each step of the connection and of the end of the transfer, every
// wait ten minutes long: "Annuler" ends it at once with "Transfert annulé.".
TEST(AnnulationEnvoiIsolee, ChaqueAttenteSArreteSurAnnuler) {
  KVT_SEULEMENT_ISOLE();
  enum class Apres { Connexion, Fin };
  struct Cas {
    std::string nom;
    std::function<void(Socket&, std::atomic<bool>&, const std::atomic<bool>&)> script;
    Apres apres;
  };
  const std::vector<Cas> cas = {
      {"salut attendu", [](Socket& s, std::atomic<bool>& atteint, const std::atomic<bool>& lacher) {
         atteint.store(true);
         attendre_la_fin(s, lacher);
       }, Apres::Connexion},
      {"message d'échange attendu", [](Socket& s, std::atomic<bool>& atteint, const std::atomic<bool>& lacher) {
         // The fake sends its greeting and reads the old PC's exchange message, but sends none of
         // its own.
         salut(s);
         (void)lire_trame(s);
         atteint.store(true);
         attendre_la_fin(s, lacher);
       }, Apres::Connexion},
      {"ok attendu", [](Socket& s, std::atomic<bool>& atteint, const std::atomic<bool>& lacher) {
         // The key exchange completes and "bonjour" is read, but "ok" is never sent.
         salut(s);
         auto pair = lire_trame(s);
         auto debut = debut_spake2("123456");
         (void)ecrire_trame(s, debut->message);
         (void)lire_trame(s);  // "bonjour"
         atteint.store(true);
         attendre_la_fin(s, lacher);
       }, Apres::Connexion},
      {"reçu attendu", [](Socket& s, std::atomic<bool>& atteint, const std::atomic<bool>& lacher) {
         // Pairing completes and "fin" is read, but no receipt is sent. This leaves
         // terminer_envoi_canal waiting.
         auto canal = appairer_faux(s);
         if (!canal || !recevoir_message(*canal)) return;  // "fin"
         atteint.store(true);
         attendre_la_fin(canal->socket, lacher);
       }, Apres::Fin},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    std::atomic<bool> atteint{false};
    std::atomic<bool> lacher{false};
    FauxNouveauPc faux([&](Socket& s) { c.script(s, atteint, lacher); });
    Progression p;
    Erreur issue;
    const auto a = annuler_quand(
        p, [&] { return atteint.load(); },
        [&] {
          // The flag is passed only to connecter_nouveau_pc, yet the Fin case expects
          // terminer_envoi_canal, which is given no flag, to stop on it as well.
          auto canal = connecter_nouveau_pc(faux.adresse(), "123456", 0, reglages_longs(), &p.annuler);
          if (!canal)
            issue = canal.erreur();
          else if (auto fin = terminer_envoi_canal(*canal, reglages_longs()); !fin)
            issue = fin.erreur();
        },
        [&] { lacher.store(true); });
    ASSERT_TRUE(a.atteint);
    EXPECT_TRUE(a.arrete) << "the wait went on after the cancel";
    EXPECT_EQ(issue.texte, "Transfert annulé.");
    EXPECT_EQ(issue.genre, GenreErreur::Annulee);
  }
}

// A new PC whose listen queue is full never answers the connection: the wait for it ends on the flag too.
TEST(AnnulationEnvoiIsolee, ConnexionSansReponseArreteeSurAnnuler) {
  KVT_SEULEMENT_ISOLE();
  // A backlog of 0 lets the queue fill after only a few connections. Connections are then made
  // with a 300 ms limit until one is no longer taken. Fewer than 8 succeeding shows the queue is
  // full.
  auto ecouteur = ecouter_tcp({"127.0.0.1", 0}, 0);
  ASSERT_TRUE(ecouteur.ok());
  const std::uint16_t port = *port_local(*ecouteur);
  // Fills the queue until a connection is no longer taken.
  std::vector<Socket> en_file;
  for (int i = 0; i < 8; ++i) {
    auto s = connecter_tcp({"127.0.0.1", port}, 300);
    if (!s) break;
    en_file.push_back(std::move(*s));
  }
  ASSERT_LT(en_file.size(), 8u);
  Progression p;
  Erreur issue;
  const auto a = annuler_quand(
      p, [&] { return connexion_en_cours_vers(port); },
      [&] {
        auto canal =
            connecter_nouveau_pc("127.0.0.1:" + std::to_string(port), "123456", 0, reglages_longs(), &p.annuler);
        if (!canal) issue = canal.erreur();
      },
      [&] { ecouteur->fermer(); });  // what still waits gets refused
  ASSERT_TRUE(a.atteint);
  EXPECT_TRUE(a.arrete) << "the connection went on after the cancel";
  EXPECT_EQ(issue.texte, "Transfert annulé.");
  EXPECT_EQ(issue.genre, GenreErreur::Annulee);
}

// The new PC stops reading in the middle of a file: the send held up ends on the flag, as a cancel.
TEST(AnnulationEnvoiIsolee, EnvoiBloqueArreteSurAnnuler) {
  KVT_SEULEMENT_ISOLE();
  std::atomic<bool> lacher{false};
  FauxNouveauPc faux([&](Socket& s) {
    // Small buffers on the fake's receive side and on the old PC's send side fill after a few KiB,
    // so the send blocks while the fake reads nothing.
    kvt_test::fixer_tampon_reception(s, 4096);
    auto canal = appairer_faux(s);
    if (!canal) return;
    while (!lacher.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // reads nothing more
  });
  Progression p;
  auto canal = connecter_nouveau_pc(faux.adresse(), "123456", 0, reglages_longs(), &p.annuler);
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  kvt_test::fixer_tampon_envoi(canal->socket, 4096);
  // Four blocks of 1 MiB go in one batch; the flag goes up as the last one is read, before the batch is
  // sent, so that the send itself is what waits.
  std::atomic<int> lectures{0};
  LectureSource lire = [&](std::span<unsigned char> tampon) -> Resultat<std::size_t> {
    // Every buffer is filled whole, so four reads cover the announced 4 × taille_donnees_max
    // bytes. The fourth read raises the flag before its batch is sent.
    if (++lectures == 4) p.annuler.store(true);
    std::fill(tampon.begin(), tampon.end(), 'x');
    return tampon.size();
  };
  ResultatEnvoi issue;
  const auto a = annuler_quand(
      p, [&] { return lectures.load() >= 4; },
      [&] { issue = envoyer_fichier_canal(*canal, "gros.bin", lire, 4 * taille_donnees_max, 0, p); },
      [&] {
        lacher.store(true);
        // Joining the fake ends its script, so its socket is released and anything still blocked
        // on the send can return.
        faux.attendre();
      });
  EXPECT_TRUE(a.arrete) << "the send went on after the cancel";
  auto* echec = std::get_if<ErreurEnvoi>(&issue);
  ASSERT_NE(echec, nullptr);
  EXPECT_EQ(echec->genre, ErreurEnvoi::Genre::Annule);
}

}  // namespace
