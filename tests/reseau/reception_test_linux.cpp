// The new PC on Linux's own grounds: its answer to an old PC that stops reading, on a network whose packets
// are as small as a LAN's (the answer, long, fills the buffers and its sending has to wait); a small disk
// of its own that fills up.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "commun/empreinte.h"
#include "plateforme/systeme.h"
#include "reseau/canal.h"
#include "reseau/envoi.h"
#include "reseau/espace_isole.h"
#include "reseau/messages.h"
#include "reseau/reception.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// The old PC's side, connected and paired with the reception's code.
Resultat<CanalChiffre> connecter_ancien_pc(const ReceptionReseau& reception) {
  ReglagesEnvoi envoi;
  envoi.delai_connexion_ms = 2'000;
  return connecter_nouveau_pc("127.0.0.1", reception.code_courant->lire(), 0, envoi);
}

TEST(ReceptionLan, DansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole(
                "ReceptionLanIsolee.*:ReceptionDisqueIsolee.*:ReceptionEveilIsolee.*:ReceptionProprietaireIsolee.*"),
            0);
}

// The loopback interface with an Ethernet's packet size while it lives.
struct PaquetsDeLan {
  PaquetsDeLan() { EXPECT_EQ(std::system("ip link set lo mtu 1500"), 0); }
  ~PaquetsDeLan() { (void)std::system("ip link set lo mtu 65536"); }
};

// Many damaged files with long names, then "fin", from an old PC that never reads the answer: the stop
// ends the reception at once (the answer's sending waits on the stop as on its time limit), and so does
// the time limit on its own.
TEST(ReceptionLanIsolee, AncienPcQuiNeLitPlusLaReponse) {
  KVT_SEULEMENT_ISOLE();
  PaquetsDeLan lan;
  for (const bool arreter : {true, false}) {
    SCOPED_TRACE(arreter ? "arrêt" : "délai");
    kvt_test::DossierTemporaire tmp;
    ProgressionPartagee progression = std::make_shared<Progression>();
    ReglagesReception reglages;
    reglages.avec_balise = false;
    reglages.delai_transfert_ms = arreter ? 600'000 : 2'000;
    auto reception = demarrer_reception(tmp / "recu", progression, reglages);
    ASSERT_TRUE(reception.ok()) << reception.texte_erreur();
    auto canal = connecter_ancien_pc(*reception);
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    const int petit = 4096;
    ASSERT_EQ(setsockopt(static_cast<int>(canal->socket.poignee()), SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit), 0);
    const std::string dossier(180, 'd');
    for (int i = 0; i < 900; ++i) {
      const std::string rel = dossier + "/" + dossier + "/" + dossier + "/" + dossier + "/f" + std::to_string(i);
      ASSERT_TRUE(envoyer_message(*canal, MessageFichier{0.0, rel, "fichier", 1}).ok());
      ASSERT_TRUE(envoyer_message(*canal, MessageFinFichier{false, std::string(64, '0'), "fin_fichier"}).ok());
    }
    ASSERT_TRUE(envoyer_message(*canal, MessageSimple{"fin"}).ok());
    if (arreter) {
      // Once the answer's first bytes are at this end (nothing else comes after "ok"), its sending is
      // under way; the stop then cuts it.
      ASSERT_TRUE(kvt_test::attendre_que([&] {
        int en_attente = 0;
        return ioctl(static_cast<int>(canal->socket.poignee()), FIONREAD, &en_attente) == 0 && en_attente > 0;
      }));
      arreter_reception(*reception);
    }
    ASSERT_TRUE(kvt_test::attendre_que([&] { return progression->termine.load(); }));
    const auto issue = progression->issue.lire();
    ASSERT_TRUE(issue.has_value());
    EXPECT_TRUE(issue->starts_with("Transfert interrompu : ")) << *issue;
  }
}

// The new PC's disk fills up on a file received whole, then the old PC says nothing for a while (it lists a
// large folder, runs a settings step) or goes: the reception says that its disk is full, not that the
// transfer was cut.
TEST(ReceptionDisqueIsolee, DisquePleinPuisSilenceDeLAncienPc) {
  KVT_SEULEMENT_ISOLE();
  for (bool coupe : {false, true}) {
    SCOPED_TRACE(coupe ? "l'ancien PC s'en va" : "l'ancien PC se tait");
    // The small disk first: the reception's threads, started after it, see it.
    kvt_test::DossierTemporaire lieu;
    const fs::path dossier = lieu / "Reception";
    fs::create_directories(dossier);
    kvt_test::PetitDisque disque(dossier, 4096);
    ASSERT_TRUE(disque.pret);
    ReglagesReception reglages;
    reglages.avec_balise = false;
    reglages.delai_appairage_ms = 2'000;
    reglages.delai_transfert_ms = 1'000;
    auto progression = std::make_shared<Progression>();
    auto reception = demarrer_reception(dossier, progression, reglages);
    ASSERT_TRUE(reception.ok()) << reception.texte_erreur();
    auto canal = connecter_ancien_pc(*reception);
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    const std::string contenu(100'000, 'l');
    ASSERT_TRUE(envoyer_message(*canal, MessageFichier{0.0, "Documents/lettre.txt", "fichier", contenu.size()}).ok());
    ASSERT_TRUE(envoyer_trame_chiffree(*canal, GenreTrame::Donnees,
                                       std::span(reinterpret_cast<const unsigned char*>(contenu.data()), contenu.size()))
                    .ok());
    ASSERT_TRUE(
        envoyer_message(*canal, MessageFinFichier{true, empreinte_hex(std::string_view(contenu)), "fin_fichier"}).ok());
    if (coupe) canal->socket.fermer();
    ASSERT_TRUE(kvt_test::attendre_que([&] { return progression->termine.load(); }));
    const auto issue = progression->issue.lire();
    ASSERT_TRUE(issue.has_value());
    EXPECT_EQ(*issue, "Écriture impossible (Documents/lettre.txt) : " + erreur_systeme(ENOSPC));
    EXPECT_FALSE(fs::exists(dossier / "Documents" / "lettre.txt"));
    arreter_reception(*reception);
  }
}

// A pipe left in the destination under the name of the list of damaged files: once the list outgrows what
// the pipe holds, the reception does not wait without end for someone to read it; it ends, the pipe kept.
TEST(ReceptionDisqueIsolee, ListeDesAbimesPlanteeCommeUnTube) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::DossierTemporaire lieu;
  const fs::path dossier = lieu / "Reception";
  fs::create_directories(dossier);
  const fs::path liste = dossier / "fichiers-incomplets.txt";
  ASSERT_EQ(::mkfifo(liste.c_str(), 0600), 0);
  ReglagesReception reglages;
  reglages.avec_balise = false;
  reglages.delai_appairage_ms = 2'000;
  auto progression = std::make_shared<Progression>();
  auto reception = demarrer_reception(dossier, progression, reglages);
  ASSERT_TRUE(reception.ok()) << reception.texte_erreur();
  auto canal = connecter_ancien_pc(*reception);
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  // More than the 64 KiB a pipe holds: 2000 names of about 60 bytes.
  const std::string contenu = "abc";
  for (int i = 0; i < 2'000; ++i) {
    const std::string rel = "Documents/Factures/facture-" + std::to_string(100'000 + i) + " (copie numérisée).pdf";
    ASSERT_TRUE(envoyer_message(*canal, MessageFichier{0.0, rel, "fichier", contenu.size()}).ok());
    ASSERT_TRUE(envoyer_trame_chiffree(*canal, GenreTrame::Donnees,
                                       std::span(reinterpret_cast<const unsigned char*>(contenu.data()), contenu.size()))
                    .ok());
    ASSERT_TRUE(
        envoyer_message(*canal, MessageFinFichier{false, empreinte_hex(std::string_view(contenu)), "fin_fichier"}).ok());
  }
  ReglagesEnvoi envoi;
  envoi.delai_recu_ms = 60'000;
  auto abimes = terminer_envoi_canal(*canal, envoi);
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  const bool finie = kvt_test::attendre_que([&] { return progression->termine.load(); });
  if (!finie) {
    // Empties the pipe until the reception is out of its write.
    const int fd = ::open(liste.c_str(), O_RDONLY | O_NONBLOCK);
    char tampon[65536];
    while (!progression->termine.load())
      if (fd >= 0) (void)::read(fd, tampon, sizeof tampon);
    if (fd >= 0) ::close(fd);
  }
  EXPECT_TRUE(finie) << "la réception attendait que quelqu'un lise fichiers-incomplets.txt";
  EXPECT_EQ(progression->issue.lire(), std::nullopt);
  EXPECT_EQ(fs::symlink_status(liste).type(), fs::file_type::fifo);
  arreter_reception(*reception);
}

// The new PC is kept awake from the moment it waits for the old PC until the transfer has ended.
TEST(ReceptionEveilIsolee, LeNouveauPcResteEveilleJusquALaFin) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::FauxInhibiteur faux;
  kvt_test::DossierTemporaire lieu;
  ReglagesReception reglages;
  reglages.avec_balise = false;
  auto progression = std::make_shared<Progression>();
  auto reception = demarrer_reception(lieu / "Reception", progression, reglages);
  ASSERT_TRUE(reception.ok()) << reception.texte_erreur();
  EXPECT_TRUE(kvt_test::attendre_que([&] { return faux.tient(); })) << "awake while it waits";
  ReglagesEnvoi envoi;
  auto canal = connecter_nouveau_pc("127.0.0.1", reception->code_courant->lire(), 0, envoi);
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  EXPECT_TRUE(faux.tient()) << "awake while it receives";
  ASSERT_TRUE(terminer_envoi_canal(*canal, envoi).ok());
  ASSERT_TRUE(kvt_test::attendre_que([&] { return progression->termine.load(); }));
  EXPECT_EQ(progression->issue.lire(), std::nullopt);
  EXPECT_FALSE(faux.tient()) << "let go at the end";
  EXPECT_EQ(faux.appels(), kvt_test::FauxInhibiteur::appel_attendu());
  arreter_reception(*reception);
}

}  // namespace

// Run as root with the home of another user (sudo keeping HOME): what arrives lands in that home and belongs to
// its owner in every outcome, the folders made on the way included; a folder that was there is left as it was.
TEST(ReceptionProprietaireIsolee, DossierRecuRenduAuProprietaireDeLaMaison) {
  KVT_SEULEMENT_ISOLE();
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour recevoir dans la maison d'un autre";
  constexpr uid_t marie = 54321;
  constexpr gid_t groupe = 54322;
  struct Cas {
    const char* nom;
    bool coupe;             // the old PC goes in the middle of a file
    bool parent_existant;   // "Korvanet-Migration" of the owner, holding an older reception left to root
  };
  const Cas cas[] = {{"complète", false, false}, {"coupée", true, false}, {"dossier parent déjà là", false, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    kvt_test::DossierTemporaire lieu;
    const fs::path maison = lieu / "marie";
    fs::create_directories(maison / "Documents");
    ASSERT_EQ(::chown(maison.c_str(), marie, groupe), 0);
    ASSERT_EQ(::chown((maison / "Documents").c_str(), marie, groupe), 0);
    const fs::path parent = maison / "Korvanet-Migration";
    if (c.parent_existant) {
      fs::create_directories(parent / "Reception_2026-01-01_0900");
      ASSERT_EQ(::chown(parent.c_str(), marie, groupe), 0);
    }
    const fs::path dossier = parent / "Reception_2026-01-02_1030";
    ReglagesReception reglages;
    reglages.avec_balise = false;
    reglages.delai_transfert_ms = 2'000;
    auto progression = std::make_shared<Progression>();
    auto reception = demarrer_reception(dossier, progression, reglages);
    ASSERT_TRUE(reception.ok()) << reception.texte_erreur();
    auto canal = connecter_ancien_pc(*reception);
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    const std::string contenu = "{\"logins\":[]}";
    auto octets = [](const std::string& t) { return std::span(reinterpret_cast<const unsigned char*>(t.data()), t.size()); };
    ASSERT_TRUE(envoyer_message(*canal, MessageFichier{0.0, "navigateurs/firefox/Profiles/a/logins.json", "fichier",
                                                       contenu.size()})
                    .ok());
    ASSERT_TRUE(envoyer_trame_chiffree(*canal, GenreTrame::Donnees, octets(contenu)).ok());
    ASSERT_TRUE(
        envoyer_message(*canal, MessageFinFichier{true, empreinte_hex(std::string_view(contenu)), "fin_fichier"}).ok());
    const std::string moitie = "moitié d'un document";
    ASSERT_TRUE(envoyer_message(*canal, MessageFichier{0.0, "fichiers/Documents/lettre.odt", "fichier", 1000}).ok());
    ASSERT_TRUE(envoyer_trame_chiffree(*canal, GenreTrame::Donnees, octets(moitie)).ok());
    if (c.coupe) {
      canal->socket.fermer();
    } else {
      ASSERT_TRUE(envoyer_message(*canal, MessageFinFichier{false, "", "fin_fichier"}).ok());
      ASSERT_TRUE(envoyer_message(*canal, MessageSimple{"fin"}).ok());
    }
    ASSERT_TRUE(kvt_test::attendre_que([&] { return progression->termine.load(); }));
    EXPECT_EQ(progression->issue.lire().has_value(), c.coupe);
    arreter_reception(*reception);

    ASSERT_TRUE(fs::exists(dossier / "navigateurs/firefox/Profiles/a/logins.json"));
    std::size_t vus = 0;
    for (const auto& e : fs::recursive_directory_iterator(dossier)) {
      struct stat s {};
      ASSERT_EQ(::lstat(e.path().c_str(), &s), 0);
      EXPECT_EQ(s.st_uid, marie) << e.path();
      EXPECT_EQ(s.st_gid, groupe) << e.path();
      ++vus;
    }
    EXPECT_GE(vus, 6u);
    struct stat s {};
    ASSERT_EQ(::stat(dossier.c_str(), &s), 0);
    EXPECT_EQ(s.st_uid, marie);
    ASSERT_EQ(::stat(parent.c_str(), &s), 0);
    EXPECT_EQ(s.st_uid, marie);
    if (c.parent_existant) {
      ASSERT_EQ(::stat((parent / "Reception_2026-01-01_0900").c_str(), &s), 0);
      EXPECT_EQ(s.st_uid, 0u);
    }
  }
}
