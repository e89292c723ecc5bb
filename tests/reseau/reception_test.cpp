#include "reseau/reception.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <deque>
#include <functional>
#include <filesystem>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "capture/capture.h"
#include "commun/empreinte.h"
#include "commun/machine.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "reseau/canal.h"
#include "reseau/destination_reseau.h"
#include "reseau/envoi.h"
#include "reseau/espace_isole.h"
#include "reseau/messages.h"
#include "reseau/socket_brute.h"
#include "reseau/spake2.h"
#include "reseau/trame.h"
#include "socle/utf8.h"
#include "support/support.h"

using kvt_test::attendre_que;
using kvt_test::octets;

namespace fs = std::filesystem;

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(CheminRecu, CheminsAcceptesEtRefuses) {
  const fs::path d = "/dest";
  struct Cas {
    std::string rel;
    std::optional<fs::path> attendu;
  };
  const std::vector<Cas> cas = {
      {"Documents/a.txt", d / "Documents" / "a.txt"},
      {"Documents\\sous\\b.txt", d / "Documents" / "sous" / "b.txt"},
      {"./nom//second", d / "nom" / "second"},  // a single dot, a name, an empty component, a second name
      {"/racine/x", d / "racine" / "x"},
      {"a..b/c.d", d / "a..b" / "c.d"},
      {"CONSOLE/COM10/LPT10.txt/conx", d / "CONSOLE" / "COM10" / "LPT10.txt" / "conx"},
      {"docs/LPT0.txt", std::nullopt},
      {"../x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"a\\..\\x", std::nullopt},
      {"a:b", std::nullopt},
      {"C:/Windows", std::nullopt},
      {"dossier/fichier.txt:flux", std::nullopt},
      {"", std::nullopt},
      {"///", std::nullopt},
      {"./.", std::nullopt},
      {"CON", std::nullopt},
      {"docs/con.txt", std::nullopt},
      {"Nul.tar.gz", std::nullopt},
      {"aux", std::nullopt},
      {"PRN/x", std::nullopt},
      {"COM1", std::nullopt},
      {"lpt9.log", std::nullopt},
      {"CON .txt", std::nullopt},
      {"fin.", std::nullopt},
      {"fin /x", std::nullopt},
      {"a/...", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {std::string("dossier/\0/x", 11), std::nullopt},
      {std::string("fin\0", 4), std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(chemin_recu(d, c.rel), c.attendu) << c.rel;
}

TEST(Reception, DansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole("ReceptionIsolee.*"), 0);
}

ReglagesReception reglages_test() {
  ReglagesReception r;
  r.avec_balise = false;
  r.delai_appairage_ms = 2'000;
  r.delai_transfert_ms = 5'000;
  r.pause_attente_ms = 20;
  r.pause_code_faux_ms = 50;
  return r;
}

ReglagesEnvoi envoi_test() {
  ReglagesEnvoi r;
  r.delai_connexion_ms = 2'000;
  r.delai_reception_ms = 5'000;
  r.delai_recu_ms = 5'000;
  return r;
}

// Until nothing listens on the transfer port any more (the reception thread has ended).
void attendre_port_ferme() {
  if (!kvt_test::attendre_que([] { return !connecter_tcp({"127.0.0.1", port_transfert}, 1000).ok(); }))
    ADD_FAILURE() << "le port de transfert écoute encore";
}

// A reception on the transfer port, stopped and waited for at the end of the test.
struct Recepteur {
  kvt_test::DossierTemporaire tmp;
  fs::path dossier = tmp / "Reception";
  ProgressionPartagee progression = std::make_shared<Progression>();
  std::optional<ReceptionReseau> r;

  explicit Recepteur(ReglagesReception reglages = reglages_test()) {
    auto d = demarrer_reception(dossier, progression, reglages);
    if (!d) ADD_FAILURE() << d.texte_erreur();
    else r = std::move(*d);
  }
  ~Recepteur() {
    if (r) r->arret->store(true);
    attendre_port_ferme();
  }
  std::string code() const { return r->code_courant->lire(); }
  // The outcome once the reception thread has finished.
  std::optional<std::string> issue() {
    EXPECT_TRUE(kvt_test::attendre_que([&] { return progression->termine.load(); }));
    return progression->issue.lire();
  }
};

// An old PC pairs with the code, sends nothing and ends: the reception succeeds.
void appairer_sans_fichier(Recepteur& recepteur, const std::string& code) {
  auto canal = connecter_nouveau_pc("127.0.0.1", code, 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  ASSERT_TRUE(terminer_envoi_canal(*canal, envoi_test()).ok());
  EXPECT_EQ(recepteur.issue(), std::nullopt);
}

// One file as the old PC sends it.
void envoyer(CanalChiffre& c, const std::string& rel, const std::string& contenu, std::optional<double> mtime = 0,
             bool complet = true, std::optional<std::string> hash = std::nullopt) {
  ASSERT_TRUE(envoyer_message(c, MessageFichier{mtime, rel, "fichier", contenu.size()}).ok());
  for (std::size_t i = 0; i < contenu.size(); i += 4) {
    auto morceau = octets(std::string_view(contenu).substr(i, 4));
    ASSERT_TRUE(envoyer_trame_chiffree(c, GenreTrame::Donnees, morceau).ok());
  }
  ASSERT_TRUE(
      envoyer_message(c, MessageFinFichier{complet, hash.value_or(empreinte_hex(std::string_view(contenu))), "fin_fichier"})
          .ok());
}

// The same where the new PC may close in the middle: the sends may fail.
void envoyer_sans_verifier(CanalChiffre& c, const std::string& rel, const std::string& contenu) {
  if (!envoyer_message(c, MessageFichier{0.0, rel, "fichier", contenu.size()})) return;
  if (!envoyer_trame_chiffree(c, GenreTrame::Donnees, octets(contenu))) return;
  (void)envoyer_message(c, MessageFinFichier{true, empreinte_hex(std::string_view(contenu)), "fin_fichier"});
}

TEST(ReceptionIsolee, TransfertCompletAvecFichiersAbimes) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  const std::string code = recepteur.code();
  ASSERT_EQ(code.size(), 6u);
  EXPECT_FALSE(recepteur.r->expediteur->lire().has_value());

  // The code typed with spaces pairs all the same.
  const std::string tape = code.substr(0, 3) + " " + code.substr(3);
  auto canal = connecter_nouveau_pc("127.0.0.1", tape, 1234, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();

  const std::string contenu = "contenu du fichier, plus long que quelques trames";
  envoyer(*canal, "Documents/lettre.txt", contenu, 1'600'000'000.25);
  envoyer(*canal, "./Images//photo.jpg", "", std::nullopt);            // empty file, no time
  envoyer(*canal, "a", "abc", 0, false);                                // incomplete source
  envoyer(*canal, "b", "abc", 0, true, std::string(64, '0'));           // digest differs
  auto majuscules = empreinte_hex(std::string_view("xyz"));
  for (auto& ch : majuscules) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  envoyer(*canal, "c", "xyz", 0, true, majuscules);                     // digest in capitals
  envoyer(*canal, "retente.pst", "verrou", 0, false);                   // held open, then sent again
  envoyer(*canal, "retente.pst", "copie du cliché", 0, true);
  // The closing message of a file need not be JSON: it then counts as one without keys.
  ASSERT_TRUE(envoyer_message(*canal, MessageFichier{0.0, "d", "fichier", 1}).ok());
  ASSERT_TRUE(envoyer_trame_chiffree(*canal, GenreTrame::Donnees, octets("z")).ok());
  ASSERT_TRUE(envoyer_texte_message(*canal, "pas du JSON").ok());

  auto abimes = terminer_envoi_canal(*canal, envoi_test());
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  EXPECT_EQ(*abimes, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  EXPECT_EQ(recepteur.r->expediteur->lire(), nom_machine() + " (127.0.0.1)");
  EXPECT_EQ(recepteur.progression->total.load(), 1234u);

  const fs::path& d = recepteur.dossier;
  EXPECT_EQ(kvt_test::lire_fichier(d / "Documents" / "lettre.txt"), contenu);
  EXPECT_NEAR(attributs_fichier(d / "Documents" / "lettre.txt")->mtime, 1'600'000'000.25, 1e-3);
  EXPECT_TRUE(fs::exists(d / "Images" / "photo.jpg"));
  EXPECT_EQ(fs::file_size(d / "Images" / "photo.jpg"), 0u);
  EXPECT_GT(attributs_fichier(d / "Images" / "photo.jpg")->mtime, 1'700'000'000.0);  // time of writing
  EXPECT_EQ(kvt_test::lire_fichier(d / "retente.pst"), "copie du cliché");
  for (const char* absent : {"a", "b", "c", "d", "a.kvtpart", "b.kvtpart", "retente.pst.kvtpart"})
    EXPECT_FALSE(fs::exists(d / absent)) << absent;
  EXPECT_EQ(kvt_test::lire_fichier(d / "fichiers-incomplets.txt"), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(recepteur.progression->fait.load(),
            contenu.size() + 3 + 3 + 3 + 6 + std::string("copie du cliché").size() + 1);
}

// Links planted in the destination folder under the names the reception writes (a partial file, the
// list of damaged files) are replaced or refused, never written through.
TEST(ReceptionIsolee, LiensPlantesDansLaDestination) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  kvt_test::DossierTemporaire ailleurs;
  kvt_test::ecrire_fichier(ailleurs / "victime", "intacte");
  kvt_test::ecrire_fichier(ailleurs / "autre", "intacte");
  const fs::path& d = recepteur.dossier;
  fs::create_directories(d / "Documents");
  fs::create_symlink(ailleurs / "victime", d / "Documents" / "note.txt.kvtpart");
  fs::create_symlink(ailleurs / "autre", d / "fichiers-incomplets.txt");
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  envoyer(*canal, "Documents/note.txt", "le fichier du client");
  envoyer(*canal, "abime.txt", "abc", 0, false);
  auto abimes = terminer_envoi_canal(*canal, envoi_test());
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  EXPECT_EQ(*abimes, std::vector<std::string>{"abime.txt"});
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  EXPECT_EQ(kvt_test::lire_fichier(d / "Documents" / "note.txt"), "le fichier du client");
  EXPECT_EQ(kvt_test::lire_fichier(ailleurs / "victime"), "intacte");
  EXPECT_EQ(kvt_test::lire_fichier(ailleurs / "autre"), "intacte");
  EXPECT_FALSE(fs::exists(fs::symlink_status(d / "Documents" / "note.txt.kvtpart")));
}

TEST(ReceptionIsolee, SansFichierAbime) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  auto canal = connecter_nouveau_pc("127.0.0.1:47290", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  auto abimes = terminer_envoi_canal(*canal, envoi_test());
  ASSERT_TRUE(abimes.ok());
  EXPECT_TRUE(abimes->empty());
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  EXPECT_TRUE(fs::is_directory(recepteur.dossier));
  EXPECT_FALSE(fs::exists(recepteur.dossier / "fichiers-incomplets.txt"));
}

// A folder that an earlier reception cut short already used, received into again (as "--essai-recevoir"
// with the same folder does): the damaged list left there no longer names a file that has now come intact.
TEST(ReceptionIsolee, ListeDUneReceptionPrecedenteDansLeMemeDossier) {
  KVT_SEULEMENT_ISOLE();
  struct Cas {
    bool abime;                          // the second reception has a damaged file of its own
    std::optional<std::string> liste;    // what fichiers-incomplets.txt holds at its end
  };
  for (const Cas& c : {Cas{false, std::nullopt}, Cas{true, "Documents/b.txt"}}) {
    Recepteur recepteur;
    const fs::path& d = recepteur.dossier;
    kvt_test::ecrire_fichier(d / "Documents" / "a.txt.kvtpart", "début");
    kvt_test::ecrire_fichier(d / "fichiers-incomplets.txt", "Documents/a.txt");
    auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    envoyer(*canal, "Documents/a.txt", "envoyé de nouveau, entier");
    if (c.abime) envoyer(*canal, "Documents/b.txt", "abc", 0, false);
    auto abimes = terminer_envoi_canal(*canal, envoi_test());
    ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
    EXPECT_EQ(recepteur.issue(), std::nullopt);
    EXPECT_EQ(kvt_test::lire_fichier(d / "Documents" / "a.txt"), "envoyé de nouveau, entier");
    if (c.liste)
      EXPECT_EQ(kvt_test::lire_fichier(d / "fichiers-incomplets.txt"), *c.liste);
    else
      EXPECT_FALSE(fs::exists(fs::symlink_status(d / "fichiers-incomplets.txt")));
  }
}

// A sender that connects while the reception waits between two looks is taken without waiting for the
// end of the pause (a pause of a minute would outlast the wait for the outcome).
TEST(ReceptionIsolee, ConnexionPriseSansAttendreLaFinDeLaPause) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.pause_attente_ms = 60'000;
  Recepteur recepteur(reglages);
  pause_ms(100);  // the first look has found nobody
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  ASSERT_TRUE(terminer_envoi_canal(*canal, envoi_test()).ok());
  EXPECT_EQ(recepteur.issue(), std::nullopt);
}

// The old PC's side by hand up to the channel, so that "bonjour" can be any text.
struct AncienALaMain {
  std::optional<CanalChiffre> canal;
  std::string salut;
  AncienALaMain(const std::string& code) {
    auto s = connecter_tcp({"127.0.0.1", port_transfert}, 2000);
    if (!s) {
      ADD_FAILURE() << s.texte_erreur();
      return;
    }
    (void)fixer_delai_reception(*s, 5000);
    auto t = lire_trame(*s);
    if (!t) return;
    salut.assign(t->begin(), t->end());
    auto debut = debut_spake2(code);
    if (!ecrire_trame(*s, debut->message)) return;
    auto pair = lire_trame(*s);
    if (!pair) return;
    auto cle = fin_spake2(debut->etat, *pair);
    if (!cle) return;
    canal = ouvrir_canal(std::move(*s), *cle);
  }
};

TEST(ReceptionIsolee, BonjourSansNomNiTotal) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  AncienALaMain ancien(recepteur.code());
  ASSERT_TRUE(ancien.canal.has_value());
  EXPECT_EQ(ancien.salut, R"({"app":"kvt-migration-3","pc":")" + nom_machine() + R"("})");
  ASSERT_TRUE(envoyer_texte_message(*ancien.canal, R"({"t":"bonjour","total":-5})").ok());
  auto ok = recevoir_message(*ancien.canal);
  ASSERT_TRUE(ok.ok()) << ok.texte_erreur();
  EXPECT_EQ(ok->dump(), R"({"t":"ok"})");
  ASSERT_TRUE(envoyer_texte_message(*ancien.canal, R"({"t":"quoi"})").ok());
  EXPECT_EQ(recepteur.issue(), "Message inattendu de l'ancien PC.");
  EXPECT_EQ(recepteur.r->expediteur->lire(), "? (127.0.0.1)");
  EXPECT_EQ(recepteur.progression->total.load(), 0u);
}

TEST(ReceptionIsolee, CinqCodesFauxTirentUnNouveauCode) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  const std::string premier = recepteur.code();
  const std::string faux = premier == "000000" ? "111111" : "000000";
  for (std::uint32_t i = 1; i <= 5; ++i) {
    auto canal = connecter_nouveau_pc("127.0.0.1", faux, 0, envoi_test());
    ASSERT_FALSE(canal.ok());
    EXPECT_EQ(canal.texte_erreur(),
              "Code refusé par le nouveau PC. Vérifie les 6 chiffres affichés sur son écran.");
    // The count is raised once the new PC has seen the frame; wait for it.
    const std::uint32_t attendu = i % 5;
    EXPECT_TRUE(kvt_test::attendre_que([&] { return recepteur.r->codes_faux->load() == attendu; })) << i;
    EXPECT_EQ(recepteur.r->codes_faux->load(), attendu) << i;
    if (i < 5) {
      EXPECT_EQ(recepteur.code(), premier);
    }
  }
  const std::string nouveau = recepteur.code();
  // (A new draw may give the same six digits: one chance in a million.)
  auto ancien_code = connecter_nouveau_pc("127.0.0.1", premier, 0, envoi_test());
  if (nouveau != premier) {
    EXPECT_FALSE(ancien_code.ok());
  }
  ASSERT_NO_FATAL_FAILURE(appairer_sans_fichier(recepteur, nouveau));
}

TEST(ReceptionIsolee, ConnexionsQuiNeComptentPas) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.delai_appairage_ms = 300;
  Recepteur recepteur(reglages);
  const std::string code = recepteur.code();
  struct Cas {
    std::string nom;
    std::function<void(Socket&)> faire;
  };
  const std::vector<Cas> cas = {
      {"fermée aussitôt", [](Socket& s) { s.fermer(); }},
      {"silencieuse", [](Socket& s) {
         (void)fixer_delai_reception(s, 3000);
         (void)lire_trame(s);  // the hello
         (void)lire_trame(s);  // nothing more: the new PC gives up and closes
       }},
      {"message d'échange mal formé", [](Socket& s) {
         (void)lire_trame(s);
         std::vector<unsigned char> m(33, 0x41);
         (void)ecrire_trame(s, m);
         (void)fixer_delai_reception(s, 3000);
         (void)lire_trame(s);
       }},
      {"trame trop longue à la place de bonjour", [&](Socket& s) {
         (void)lire_trame(s);
         auto debut = debut_spake2(code);
         (void)ecrire_trame(s, debut->message);
         (void)lire_trame(s);
         const std::vector<unsigned char> entete{0x00, 0x10, 0x10, 0x01};
         (void)envoyer_tout(s, entete);
         (void)fixer_delai_reception(s, 3000);
         std::vector<unsigned char> un(1);
         (void)recevoir_exact(s, un);
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    auto s = connecter_tcp({"127.0.0.1", port_transfert}, 2000);
    ASSERT_TRUE(s.ok());
    c.faire(*s);
  }
  // A frame that does not authenticate always counts, whatever it holds.
  AncienALaMain autre_cle("999999" == code ? "888888" : "999999");
  ASSERT_TRUE(autre_cle.canal.has_value());
  ASSERT_TRUE(envoyer_texte_message(*autre_cle.canal, R"({"t":"bonjour"})").ok());
  EXPECT_TRUE(kvt_test::attendre_que([&] { return recepteur.r->codes_faux->load() != 0; }));
  EXPECT_EQ(recepteur.r->codes_faux->load(), 1u);
  // A right code whose first message is not "bonjour": not counted either.
  AncienALaMain autre_message(code);
  ASSERT_TRUE(autre_message.canal.has_value());
  ASSERT_TRUE(envoyer_message(*autre_message.canal, MessageSimple{"fin"}).ok());
  EXPECT_FALSE(recevoir_message(*autre_message.canal).ok());
  EXPECT_EQ(recepteur.r->codes_faux->load(), 1u);
  EXPECT_FALSE(recepteur.progression->termine.load());
}

TEST(ReceptionIsolee, CheminRefuseArreteLeTransfert) {
  KVT_SEULEMENT_ISOLE();
  for (const std::string& rel : std::vector<std::string>{"../x", "a:b", "CON", "", std::string("x\0.txt", 6)}) {
    SCOPED_TRACE(rel);
    Recepteur recepteur;
    auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    envoyer(*canal, "avant.txt", "ok");
    envoyer_sans_verifier(*canal, rel, "contenu");
    EXPECT_EQ(recepteur.issue(), "Chemin refusé : " + rel);
    EXPECT_TRUE(fs::exists(recepteur.dossier / "avant.txt"));
    EXPECT_FALSE(fs::exists(recepteur.dossier.parent_path() / "x"));
    // The new PC closed without answering.
    EXPECT_FALSE(terminer_envoi_canal(*canal, envoi_test()).ok());
  }
}

// Small files are written while the old PC pauses, without waiting for the end or for more files.
TEST(ReceptionIsolee, PetitsFichiersEcritsPendantUnePause) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  const std::vector<std::string> noms = {"a.txt", "d/b.txt", "d/c.txt"};
  for (const auto& nom : noms) ASSERT_NO_FATAL_FAILURE(envoyer(*canal, nom, "contenu de " + nom, 1'600'000'000.0));
  EXPECT_TRUE(kvt_test::attendre_que([&] {
    for (const auto& nom : noms)
      if (kvt_test::lire_fichier(recepteur.dossier / nom) != "contenu de " + nom) return false;
    return true;
  }));
  auto abimes = terminer_envoi_canal(*canal, envoi_test());
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  EXPECT_TRUE(abimes->empty());
  EXPECT_EQ(recepteur.issue(), std::nullopt);
}

// One whole file, then the first 6 of the 100 bytes of "Documents/gros.bin".
void commencer_gros_fichier(CanalChiffre& canal) {
  envoyer(canal, "entier.txt", "entier");
  ASSERT_TRUE(envoyer_message(canal, MessageFichier{0.0, "Documents/gros.bin", "fichier", 100}).ok());
  ASSERT_TRUE(envoyer_trame_chiffree(canal, GenreTrame::Donnees, octets("début")).ok());
}

// What a transfer cut after commencer_gros_fichier leaves: the whole file, the partial one listed.
void verifier_gros_fichier_abime(const fs::path& d) {
  EXPECT_FALSE(fs::exists(d / "Documents" / "gros.bin"));
  EXPECT_EQ(kvt_test::lire_fichier(d / "Documents" / "gros.bin.kvtpart"), "début");
  EXPECT_EQ(kvt_test::lire_fichier(d / "fichiers-incomplets.txt"), "Documents/gros.bin");
  EXPECT_EQ(kvt_test::lire_fichier(d / "entier.txt"), "entier");
}

TEST(ReceptionIsolee, ConnexionCoupeeAuMilieuDUnFichier) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  ASSERT_NO_FATAL_FAILURE(commencer_gros_fichier(*canal));
  canal->socket.fermer();
  auto issue = recepteur.issue();
  ASSERT_TRUE(issue.has_value());
  EXPECT_EQ(*issue, std::string("Transfert interrompu : ") + texte_connexion_fermee);
  verifier_gros_fichier_abime(recepteur.dossier);
}

// Relays one connection to the reception, changing one byte of the n-th frame from the old PC.
struct Relais {
  Socket ecouteur;
  std::uint16_t port = 0;
  std::thread fil;
  explicit Relais(int trame_alteree) {
    ecouteur = ecouter_tcp({"127.0.0.1", 0}).valeur();
    port = *port_local(ecouteur);
    fil = std::thread([this, trame_alteree] {
      std::optional<ConnexionAcceptee> client;
      while (!client) client = accepter_connexion(ecouteur).valeur();
      auto serveur = connecter_tcp({"127.0.0.1", port_transfert}, 2000);
      if (!serveur) return;
      // New PC to old PC: bytes as they come.
      std::thread retour([&] {
        std::vector<unsigned char> un(1);
        while (recevoir_exact(*serveur, un) && envoyer_tout(client->socket, un)) {
        }
        kvt_test::couper_les_deux_sens(client->socket);
      });
      for (int n = 1;; ++n) {
        auto trame = lire_trame(client->socket);
        if (!trame) break;
        if (n == trame_alteree && !trame->empty()) (*trame)[trame->size() / 2] ^= 0x01;
        if (!ecrire_trame(*serveur, *trame)) break;
      }
      kvt_test::couper_les_deux_sens(*serveur);
      retour.join();
    });
  }
  ~Relais() { fil.join(); }
};

TEST(ReceptionIsolee, TrameAltereeParUnRelais) {
  KVT_SEULEMENT_ISOLE();
  {
    // The third frame of the old PC is its first file message: the reception ends cleanly.
    Recepteur recepteur;
    Relais relais(3);
    auto canal = connecter_nouveau_pc("127.0.0.1:" + std::to_string(relais.port), recepteur.code(), 0, envoi_test());
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    envoyer_sans_verifier(*canal, "a.txt", "contenu");
    EXPECT_EQ(recepteur.issue(), "Transfert interrompu : code incorrect ou données modifiées");
    EXPECT_FALSE(fs::exists(recepteur.dossier / "a.txt"));
    canal->socket.fermer();
  }
  {
    // The second is "bonjour": taken for a wrong code.
    Recepteur recepteur;
    Relais relais(2);
    auto canal = connecter_nouveau_pc("127.0.0.1:" + std::to_string(relais.port), recepteur.code(), 0, envoi_test());
    EXPECT_FALSE(canal.ok());
    EXPECT_TRUE(kvt_test::attendre_que([&] { return recepteur.r->codes_faux->load() != 0; }));
    EXPECT_EQ(recepteur.r->codes_faux->load(), 1u);
  }
}

// A peer that trickles one byte every 200 ms looks alive to every single receive; it is cut all the same
// when the exchange's deadline passes (1 s here), and a real sender waiting behind it is taken at once.
TEST(ReceptionIsolee, PairQuiTraineCoupeALEcheance) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.delai_appairage_ms = 1'000;
  Recepteur recepteur(reglages);
  auto s = connecter_tcp({"127.0.0.1", port_transfert}, 2000);
  ASSERT_TRUE(s.ok());
  (void)fixer_delai_reception(*s, 3000);
  ASSERT_TRUE(lire_trame(*s).ok());  // the hello
  std::atomic<bool> fini{false};
  std::atomic<int> envoyes{0};
  std::thread goutte([&] {
    // The frame of an exchange message (4 + 33 bytes), one byte at a time: 7.4 s in all.
    std::vector<unsigned char> trame(37, 0x41);
    trame[0] = trame[1] = trame[2] = 0;
    trame[3] = 33;
    for (unsigned char& octet : trame) {
      if (fini.load() || !envoyer_tout(*s, std::span(&octet, 1))) return;
      ++envoyes;
      pause_ms(200);
    }
  });
  // Behind it, a real sender waits in the listen queue (5 s at most for the hello).
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  const int envoyes_avant_l_envoyeur = envoyes.load();
  fini.store(true);
  goutte.join();
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  // The sender was served while the trickler was still at its frame, not once it was whole.
  EXPECT_LT(envoyes_avant_l_envoyeur, 37);
  ASSERT_TRUE(terminer_envoi_canal(*canal, envoi_test()).ok());
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  // The trickler's connection was closed by the new PC.
  std::vector<unsigned char> un(1);
  EXPECT_FALSE(recevoir_exact(*s, un).ok());
  EXPECT_EQ(recepteur.r->codes_faux->load(), 0u);
}

TEST(ReceptionIsolee, PortDejaPris) {
  KVT_SEULEMENT_ISOLE();
  auto occupe = ecouter_tcp({"0.0.0.0", port_transfert});
  ASSERT_TRUE(occupe.ok());
  auto p = std::make_shared<Progression>();
  auto r = demarrer_reception("/nulle-part", p);
  ASSERT_FALSE(r.ok());
  const std::string prefixe = "Impossible d'ouvrir le port 47290 : ";
  EXPECT_TRUE(r.texte_erreur() == prefixe + erreur_systeme(kvt_test::code_adresse_prise) ||
              r.texte_erreur() == prefixe + erreur_systeme(kvt_test::code_adresse_prise_seul))
      << r.texte_erreur();
}

TEST(ReceptionIsolee, LArretAttendLesDeuxFils) {
  KVT_SEULEMENT_ISOLE();
  ReglagesReception reglages = reglages_test();
  reglages.avec_balise = true;
  reglages.balise.destination = {"127.0.0.1", port_decouverte};
  reglages.balise.periode_ms = 60'000;  // the beacon thread sleeps through the stop unless woken
  reglages.pause_attente_ms = 500;
  auto p = std::make_shared<Progression>();
  kvt_test::DossierTemporaire tmp;
  auto r = demarrer_reception(tmp / "jamais", p, reglages);
  ASSERT_TRUE(r.ok());
  pause_ms(50);
  arreter_reception(*r);
  // Each thread held its own copy of the shared records until it ended.
  EXPECT_EQ(r->arret.use_count(), 1);
  EXPECT_EQ(r->expediteur.use_count(), 1);
  EXPECT_EQ(r->code_courant.use_count(), 1);
  // The listener is closed: the port can be taken again at once.
  EXPECT_TRUE(ecouter_tcp({"127.0.0.1", port_transfert}).ok());
  arreter_reception(*r);  // a second stop does nothing
  EXPECT_FALSE(p->termine.load());
}

TEST(ReceptionIsolee, LArretCoupeUnTransfertEnCours) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  ASSERT_NO_FATAL_FAILURE(commencer_gros_fichier(*canal));
  ASSERT_TRUE(kvt_test::attendre_que([&] { return recepteur.progression->fait.load() >= 11; }));
  // The old PC stays connected and silent: only the stop ends the transfer.
  arreter_reception(*recepteur.r);
  ASSERT_TRUE(recepteur.progression->termine.load());
  const auto issue = recepteur.progression->issue.lire();
  ASSERT_TRUE(issue.has_value());
  EXPECT_TRUE(issue->starts_with("Transfert interrompu : ")) << *issue;
  verifier_gros_fichier_abime(recepteur.dossier);
}

// The stop flag raised once paired (the window asked to close, then the question was put away): the transfer
// goes on to its end, the old PC gets its answer.
TEST(ReceptionIsolee, DrapeauDArretLeveApresLAppairage) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  ASSERT_TRUE(kvt_test::attendre_que([&] { return recepteur.r->expediteur->lire().has_value(); }));
  recepteur.r->arret->store(true);
  ASSERT_NO_FATAL_FAILURE(envoyer(*canal, "fichiers/Documents/lettre.txt", "Bonjour"));
  auto abimes = terminer_envoi_canal(*canal, envoi_test());
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  EXPECT_TRUE(abimes->empty());
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  EXPECT_EQ(kvt_test::lire_fichier(recepteur.dossier / "fichiers/Documents/lettre.txt"), "Bonjour");
}

TEST(ReceptionIsolee, EcouteurMortAvantLAppairage) {
  KVT_SEULEMENT_ISOLE();
  auto p = std::make_shared<Progression>();
  kvt_test::DossierTemporaire tmp;
  auto r = demarrer_reception(tmp / "jamais", p, reglages_test());
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(kvt_test::couper_ecoute(port_transfert));
  ASSERT_TRUE(kvt_test::attendre_que([&] { return p->termine.load(); })) << "a dead listener ends the reception";
  const auto issue = p->issue.lire();
  ASSERT_TRUE(issue.has_value());
  EXPECT_EQ(issue->rfind("La réception s'est arrêtée : le port 47290 n'écoute plus (", 0), 0u) << *issue;
  EXPECT_FALSE(r->expediteur->lire().has_value());
  EXPECT_FALSE(fs::exists(tmp / "jamais"));
  r->arret->store(true);
}

TEST(ReceptionIsolee, ArretPendantLAttente) {
  KVT_SEULEMENT_ISOLE();
  auto p = std::make_shared<Progression>();
  kvt_test::DossierTemporaire tmp;
  auto r = demarrer_reception(tmp / "jamais", p, reglages_test());
  ASSERT_TRUE(r.ok());
  r->arret->store(true);
  attendre_port_ferme();
  EXPECT_FALSE(p->termine.load());
  EXPECT_FALSE(fs::exists(tmp / "jamais"));
}

// Reads until the new PC closes the connection (true), or 30 s pass (false).
bool fermee_par_le_nouveau_pc(Socket& s) {
  (void)fixer_delai_reception(s, 30'000);
  std::vector<unsigned char> tampon(4096);
  for (;;) {
    auto lus = recevoir_disponible(s, tampon);
    if (!lus) return lus.texte_erreur() != erreur_systeme(kvt_test::code_rien_recu);
  }
}

// A connection to the transfer port from another loopback address, as another device on the network would
// open it; absent when it is not accepted within a second (a listen queue full).
std::optional<Socket> connexion_depuis(const char* source) { return kvt_test::connexion_depuis(source, port_transfert); }

// The old PC's side by hand up to the channel, its "bonjour" not yet sent.
std::vector<AncienALaMain> anciens_en_echange(const std::vector<std::string>& codes) {
  std::vector<AncienALaMain> anciens;
  for (const auto& code : codes) anciens.emplace_back(code);
  return anciens;
}

void envoyer_bonjour(AncienALaMain& ancien) {
  ASSERT_TRUE(envoyer_message(*ancien.canal, MessageBonjour{"ANCIEN", "bonjour", 0}).ok());
}

// A peer on the network opens a thousand connections and never speaks, a few hundred open at a time;
// meanwhile a real old PC, whose every answer must come within 5 s, pairs and sends.
TEST(ReceptionIsolee, MilleConnexionsMuettesNeRetiennentPasLAncienPc) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.delai_appairage_ms = 10'000;
  Recepteur recepteur(reglages);
  std::atomic<bool> fini{false};
  std::atomic<int> ouvertes{0};
  std::thread pair_muet([&] {
    std::deque<Socket> gardees;
    for (int i = 0; i < 1000 && !fini.load(); ++i) {
      if (auto s = connexion_depuis("127.0.0.2")) gardees.push_back(std::move(*s));
      if (gardees.size() > 300) gardees.pop_front();
      ouvertes.fetch_add(1);
    }
  });
  ASSERT_TRUE(attendre_que([&] { return ouvertes.load() >= 100; }));
  // The program's own time to connect: a burst of connections may fill the listen queue for a moment, and
  // the system tries the connection again a second later.
  auto envoi = envoi_test();
  envoi.delai_connexion_ms = ReglagesEnvoi{}.delai_connexion_ms;
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi);
  std::optional<std::vector<std::string>> abimes;
  if (canal) {
    envoyer(*canal, "Documents/lettre.txt", "arrivée malgré le bruit");
    if (auto a = terminer_envoi_canal(*canal, envoi_test())) abimes = *a;
  }
  fini.store(true);
  pair_muet.join();
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  ASSERT_TRUE(abimes.has_value());
  EXPECT_TRUE(abimes->empty());
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  EXPECT_EQ(kvt_test::lire_fichier(recepteur.dossier / "Documents" / "lettre.txt"), "arrivée malgré le bruit");
  EXPECT_GT(recepteur.r->connexions_ecartees->load(), 0u);
  EXPECT_EQ(recepteur.r->codes_faux->load(), 0u);
}

// Opens connections to the transfer port: bare, or once its hello has come.
struct Connexions {
  Socket bare() {
    auto s = connecter_tcp({"127.0.0.1", port_transfert}, 2000);
    EXPECT_TRUE(s.ok()) << s.texte_erreur();
    return s ? std::move(*s) : Socket();
  }
  Socket avec_salut() {
    Socket s = bare();
    (void)fixer_delai_reception(s, 5000);
    EXPECT_TRUE(lire_trame(s).ok());
    return s;
  }
};

// Connections dropped without a word, each counted once: silent after the hello, after part of a frame or
// after the exchange of keys, and more silent ones than the reception keeps. Each case ends with a silent
// connection whose drop is awaited: every deadline before it has passed by then.
TEST(ReceptionIsolee, ConnexionsEcarteesComptees) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.delai_trame_appairage_ms = 1'000;
  reglages.connexions_en_attente = 3;
  Recepteur recepteur(reglages);
  const std::string code = recepteur.code();
  Connexions c;
  struct Cas {
    std::string nom;
    std::function<void()> faire;
    std::uint32_t comptees;
  };
  const std::vector<Cas> cas = {
      {"muette après le salut", [&] {
         Socket s = c.avec_salut();
         EXPECT_TRUE(fermee_par_le_nouveau_pc(s));
       }, 1},
      {"une trame commencée puis plus rien", [&] {
         Socket s = c.avec_salut();
         ASSERT_TRUE(envoyer_tout(s, std::vector<unsigned char>{0, 0, 0, 33, 'S'}).ok());
         EXPECT_TRUE(fermee_par_le_nouveau_pc(s));
       }, 1},
      {"muette après l'échange des clés", [&] {
         AncienALaMain ancien(code);
         ASSERT_TRUE(ancien.canal.has_value());
         EXPECT_TRUE(fermee_par_le_nouveau_pc(ancien.canal->socket));
       }, 1},
      {"plus de connexions muettes que de places", [&] {
         std::vector<Socket> muettes;
         for (int i = 0; i < 5; ++i) muettes.push_back(c.avec_salut());
         for (auto& s : muettes) EXPECT_TRUE(fermee_par_le_nouveau_pc(s));
       }, 5},
  };
  std::uint32_t attendu = 0;
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    k.faire();
    Socket temoin = c.avec_salut();
    EXPECT_TRUE(fermee_par_le_nouveau_pc(temoin));
    attendu += k.comptees + 1;
    EXPECT_EQ(recepteur.r->connexions_ecartees->load(), attendu);
  }
  EXPECT_EQ(recepteur.r->codes_faux->load(), 0u);
  EXPECT_FALSE(recepteur.progression->termine.load());
}

// Connections that end for what they did, not for a silence: never counted as dropped. Nothing here waits
// long enough to be dropped for its silence, and each check comes after a later connection's hello: by
// then the reception has read what the case before left (a closed connection included).
TEST(ReceptionIsolee, ConnexionsQuiNeSontPasEcartees) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.delai_trame_appairage_ms = 30'000;
  reglages.delai_appairage_ms = 30'000;
  Recepteur recepteur(reglages);
  const std::string code = recepteur.code();
  Connexions c;
  struct Cas {
    std::string nom;
    std::function<void()> faire;
  };
  const std::vector<Cas> cas = {
      {"fermée aussitôt", [&] { c.bare().fermer(); }},
      {"fermée après le salut", [&] { c.avec_salut().fermer(); }},
      {"message d'échange mal formé", [&] {
         Socket s = c.avec_salut();
         ASSERT_TRUE(ecrire_trame(s, std::vector<unsigned char>(33, 0x41)).ok());
         EXPECT_TRUE(fermee_par_le_nouveau_pc(s));
       }},
      {"première trame bien trop longue", [&] {
         Socket s = c.avec_salut();
         ASSERT_TRUE(envoyer_tout(s, std::vector<unsigned char>{0x00, 0x10, 0x10, 0x01}).ok());
         EXPECT_TRUE(fermee_par_le_nouveau_pc(s));
       }},
      {"code faux", [&] {
         AncienALaMain ancien(code == "999999" ? "888888" : "999999");
         ASSERT_TRUE(ancien.canal.has_value());
         ASSERT_NO_FATAL_FAILURE(envoyer_bonjour(ancien));
         EXPECT_TRUE(fermee_par_le_nouveau_pc(ancien.canal->socket));
       }},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    k.faire();
    c.avec_salut().fermer();
    EXPECT_EQ(recepteur.r->connexions_ecartees->load(), 0u);
  }
  EXPECT_EQ(recepteur.r->codes_faux->load(), 1u);
  EXPECT_FALSE(recepteur.progression->termine.load());
}

// Four exchanges at once, all with a wrong code: four counted, the code stays. A right code paired under
// that code loses it once a fifth wrong code has drawn a new one: neither paired nor counted.
TEST(ReceptionIsolee, EchangesSimultanesEtCodesFauxExacts) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.delai_trame_appairage_ms = 30'000;
  reglages.delai_appairage_ms = 30'000;
  Recepteur recepteur(reglages);
  const std::string code = recepteur.code();
  const std::string faux = code == "000000" ? "111111" : "000000";
  auto anciens = anciens_en_echange({faux, faux, faux, faux});
  for (auto& a : anciens) ASSERT_TRUE(a.canal.has_value()) << "the exchanges proceed side by side";
  for (auto& a : anciens) ASSERT_NO_FATAL_FAILURE(envoyer_bonjour(a));
  ASSERT_TRUE(attendre_que([&] { return recepteur.r->codes_faux->load() == 4; }));
  for (auto& a : anciens) EXPECT_TRUE(fermee_par_le_nouveau_pc(a.canal->socket));
  EXPECT_EQ(recepteur.r->codes_faux->load(), 4u);
  EXPECT_EQ(recepteur.code(), code);

  auto derniers = anciens_en_echange({code, faux});
  for (auto& a : derniers) ASSERT_TRUE(a.canal.has_value());
  ASSERT_NO_FATAL_FAILURE(envoyer_bonjour(derniers[1]));
  EXPECT_TRUE(fermee_par_le_nouveau_pc(derniers[1].canal->socket));
  ASSERT_TRUE(attendre_que([&] { return recepteur.r->codes_faux->load() == 0; }));
  const std::string nouveau = recepteur.code();
  ASSERT_NO_FATAL_FAILURE(envoyer_bonjour(derniers[0]));
  auto reponse = recevoir_message(*derniers[0].canal);
  // (A new draw may give the same six digits: one chance in a million.)
  if (nouveau != code) {
    EXPECT_FALSE(reponse.ok()) << "paired under a code no longer in force";
    EXPECT_EQ(recepteur.r->codes_faux->load(), 0u);
    EXPECT_FALSE(recepteur.r->expediteur->lire().has_value());
  }
  if (!reponse.ok()) {
    ASSERT_NO_FATAL_FAILURE(appairer_sans_fichier(recepteur, nouveau));
  }
}

// Two old PCs with the right code reach "bonjour" together: one only is answered "ok" and sends.
TEST(ReceptionIsolee, UnSeulDeDeuxAnciensPcGagne) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.delai_trame_appairage_ms = 30'000;
  reglages.delai_appairage_ms = 30'000;
  Recepteur recepteur(reglages);
  auto anciens = anciens_en_echange({recepteur.code(), recepteur.code()});
  for (auto& a : anciens) ASSERT_TRUE(a.canal.has_value());
  for (auto& a : anciens) ASSERT_NO_FATAL_FAILURE(envoyer_bonjour(a));
  std::vector<std::size_t> gagnants;
  for (std::size_t i = 0; i < anciens.size(); ++i) {
    auto reponse = recevoir_message(*anciens[i].canal);
    if (reponse && reponse->value("t", "") == "ok") gagnants.push_back(i);
  }
  ASSERT_EQ(gagnants.size(), 1u);
  CanalChiffre& canal = *anciens[gagnants[0]].canal;
  ASSERT_NO_FATAL_FAILURE(envoyer(canal, "a.txt", "du gagnant"));
  auto abimes = terminer_envoi_canal(canal, envoi_test());
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  EXPECT_EQ(kvt_test::lire_fichier(recepteur.dossier / "a.txt"), "du gagnant");
  EXPECT_EQ(recepteur.r->expediteur->lire(), "ANCIEN (127.0.0.1)");
  EXPECT_EQ(recepteur.r->codes_faux->load(), 0u);
}


// A capture sent to the new PC with a site-password export attached from the Downloads folder that it also
// captures: the export arrives sealed, never in clear.
TEST(ReceptionIsolee, ExportDeMotsDePasseArriveScelleSeulement) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  kvt_test::DossierTemporaire profil;
  const std::string csv = "name,url,username,password\nbanque,https://banque.example,marie,Tr3s-S3cret!\n";
  kvt_test::ecrire_fichier(profil / "Downloads/Mots de passe Chrome.csv", csv);
  kvt_test::ecrire_fichier(profil / "Downloads/facture.pdf", "PDF");
  const std::string code = recepteur.code();
  auto canal = connecter_nouveau_pc("127.0.0.1", code, 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  Element telechargements = nouvel_element("fichiers.telechargements", std::string(cat_fichiers), "Téléchargements");
  telechargements.sources = {{profil / "Downloads", "fichiers/Téléchargements"}};
  OptionsCapture options = options_capture_essai(code);
  options.fichiers_mots_de_passe = {{"chrome", profil / "Downloads/Mots de passe Chrome.csv"}};
  Progression p;
  auto bilan = executer_capture({telechargements}, std::make_unique<DestinationReseau>(std::move(*canal), envoi_test()),
                                p, profil.chemin, false, options);
  ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
  EXPECT_EQ(recepteur.issue(), std::nullopt);

  const fs::path scelle = recepteur.dossier / "secrets/motsdepasse/chrome.csv.chiffre";
  EXPECT_TRUE(fs::exists(scelle));
  EXPECT_EQ(kvt_test::lire_fichier(recepteur.dossier / chemin_utf8("fichiers/Téléchargements/facture.pdf")), "PDF");
  for (const auto& e : fs::recursive_directory_iterator(recepteur.dossier)) {
    if (!e.is_regular_file() || e.path() == scelle) continue;
    EXPECT_EQ(kvt_test::lire_fichier(e.path()).find("Tr3s-S3cret!"), std::string::npos) << e.path();
  }
}

// A file of the old PC whose name the new PC refuses (a Windows device name before an extension, which
// Windows 11 lets any program make, as "aux.h" or "CON.pdf"; a final space or dot) is left out by the old PC
// and named in its journal, as a capture to a folder does; the rest of the capture arrives.
TEST(ReceptionIsolee, NomRefuseParLeNouveauPcLaisseDeCoteParLAncien) {
  KVT_SEULEMENT_ISOLE();
  // With few files, and with enough small ones to be read ahead on other threads.
  for (const std::size_t autres : {0u, 80u}) {
    SCOPED_TRACE(autres);
    Recepteur recepteur;
    kvt_test::DossierTemporaire profil;
    kvt_test::ecrire_fichier(profil / "Documents/aux.h", "périphérique");
    kvt_test::ecrire_fichier(profil / "Documents/CON.pdf", "périphérique");
    kvt_test::ecrire_fichier(profil / "Documents/notes ", "espace final");
    kvt_test::ecrire_fichier(profil / "Documents/facture.pdf", "PDF");
    for (std::size_t i = 0; i < autres; ++i) kvt_test::ecrire_fichier(profil / fmt::format("Documents/f{}.txt", i), "f");
    const std::string code = recepteur.code();
    auto canal = connecter_nouveau_pc("127.0.0.1", code, 0, envoi_test());
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    Element documents = nouvel_element("fichiers.Documents", std::string(cat_fichiers), "Documents");
    documents.sources = {{profil / "Documents", "fichiers/Documents"}};
    Progression p;
    auto bilan = executer_capture({documents}, std::make_unique<DestinationReseau>(std::move(*canal), envoi_test()), p,
                                  profil.chemin, false, options_capture_essai(std::nullopt));
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
    EXPECT_EQ(recepteur.issue(), std::nullopt);
    EXPECT_EQ(kvt_test::lire_fichier(recepteur.dossier / "fichiers/Documents/facture.pdf"), "PDF");
    EXPECT_EQ(bilan->manifeste.elements.at(0).fichiers, 1u + autres);
    const auto journal = p.journal.lire();
    for (const std::string nom : {"aux.h", "CON.pdf", "notes "}) {
      const std::string rel = "fichiers/Documents/" + nom;
      EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                              [&](const std::string& l) { return l.starts_with(rel + " : "); }),
                1)
          << rel;
    }
  }
}

}  // namespace

namespace {

// What the old PC has sent of one element reaches the new PC while the old PC prepares the next one (a
// settings step, registry exports or the listing of a large folder may take minutes): the new PC's wait for
// the next frame then runs over each pause alone, not over every pause since the last large file.
TEST(ReceptionIsolee, FichiersEnvoyesArriventPendantLaPreparationSuivante) {
  KVT_SEULEMENT_ISOLE();
  auto reglages = reglages_test();
  reglages.delai_transfert_ms = 60'000;
  Recepteur recepteur(reglages);
  kvt_test::DossierTemporaire profil;
  kvt_test::ecrire_fichier(profil / "Bureau/note.txt", "note du bureau");
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  Element bureau = nouvel_element("fichiers.bureau", std::string(cat_fichiers), "Bureau");
  bureau.sources = {{profil / "Bureau", "fichiers/Bureau"}};
  Element lent = nouvel_element("reglages.lent", std::string(cat_reglages), "Réglage lent");
  lent.registre = {"HKCU\\Software\\Lent"};
  kvt_test::ProgrammeRetenu reg("reg");  // the export of the second element waits for the test
  Progression p;
  std::optional<Resultat<BilanCapture>> bilan;
  std::thread capture([&] {
    bilan.emplace(executer_capture({bureau, lent},
                                   std::make_unique<DestinationReseau>(std::move(*canal), envoi_test()), p,
                                   profil.chemin, false, options_capture_essai(std::nullopt)));
  });
  const bool appele = reg.attendre_appel(std::chrono::seconds(60));
  const std::uint64_t taille_note = std::string("note du bureau").size();
  const bool arrive = appele && attendre_que([&] { return recepteur.progression->fait.load() >= taille_note; }, 30);
  reg.liberer();
  capture.join();
  EXPECT_TRUE(appele);
  EXPECT_TRUE(arrive) << "the desktop's file stayed on the old PC while it exported the registry key";
  ASSERT_TRUE(bilan && bilan->ok()) << (bilan ? bilan->texte_erreur() : "");
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  EXPECT_EQ(kvt_test::lire_fichier(recepteur.dossier / "fichiers/Bureau/note.txt"), "note du bureau");
}

}  // namespace

namespace {

// A failing disk on the old PC: thousands of files whose reading failed midway.
TEST(ReceptionIsolee, MilliersDeFichiersAbimesConfirmes) {
  KVT_SEULEMENT_ISOLE();
  Recepteur recepteur;
  auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  // 156 bytes a path: more than one message holds.
  constexpr int nombre = 7'500;
  std::vector<std::string> envoyes;
  for (int i = 0; i < nombre; ++i) {
    envoyes.push_back(fmt::format("Documents/Comptabilité/Clients 2019-2023/Dossier {:03} — relevés et factures "
                                  "fournisseurs/facture-{:05} (copie numérisée du document original reçu).pdf",
                                  i / 100, i));
    envoyer(*canal, envoyes.back(), "abc", 0, false);
  }
  envoyer(*canal, "Documents/intact.txt", "intact");
  ReglagesEnvoi fin = envoi_test();
  fin.delai_recu_ms = 120'000;
  auto abimes = terminer_envoi_canal(*canal, fin);
  EXPECT_EQ(recepteur.issue(), std::nullopt);
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  // The old PC is told of as many as one message holds, in their order.
  EXPECT_GT(abimes->size(), 6'000u);
  EXPECT_TRUE(std::equal(abimes->begin(), abimes->end(), envoyes.begin()));
  // Every damaged file is named in the list the new PC keeps, whatever the old PC was told.
  std::string attendu;
  for (const auto& rel : envoyes) attendu += (attendu.empty() ? "" : "\r\n") + rel;
  EXPECT_EQ(kvt_test::lire_fichier(recepteur.dossier / "fichiers-incomplets.txt"), attendu);
  EXPECT_EQ(kvt_test::lire_fichier(recepteur.dossier / "Documents" / "intact.txt"), "intact");
}

// Messages out of their place after pairing: each ends the transfer with its failure, writes nothing and
// never reports success; "fin" at once ends it with nothing received.
TEST(ReceptionIsolee, MessagesHorsDeLeurPlace) {
  KVT_SEULEMENT_ISOLE();
  struct Cas {
    const char* nom;
    std::function<void(CanalChiffre&)> envoyer;
    std::optional<std::string> issue;
  };
  const std::vector<Cas> cas = {
      {"fin_fichier sans fichier",
       [](CanalChiffre& c) { (void)envoyer_message(c, MessageFinFichier{true, std::string(64, '0'), "fin_fichier"}); },
       "Message inattendu de l'ancien PC."},
      {"t inconnu", [](CanalChiffre& c) { (void)envoyer_texte_message(c, R"({"t":"autre"})"); },
       "Message inattendu de l'ancien PC."},
      {"sans t", [](CanalChiffre& c) { (void)envoyer_texte_message(c, R"({"rel":"x"})"); },
       "Message inattendu de l'ancien PC."},
      {"données sans fichier",
       [](CanalChiffre& c) { (void)envoyer_trame_chiffree(c, GenreTrame::Donnees, octets("abc")); },
       "Transfert interrompu : message inattendu"},
      {"genre inconnu",
       [](CanalChiffre& c) { (void)envoyer_trame_chiffree(c, static_cast<GenreTrame>(7), octets("{}")); },
       "Transfert interrompu : message inattendu"},
  };
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    Recepteur recepteur;
    auto canal = connecter_nouveau_pc("127.0.0.1", recepteur.code(), 0, envoi_test());
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    k.envoyer(*canal);
    (void)vider_envoi(*canal);
    EXPECT_EQ(recepteur.issue(), k.issue);
    EXPECT_FALSE(fs::exists(recepteur.dossier / nom_fichiers_incomplets));
  }
}

}  // namespace
