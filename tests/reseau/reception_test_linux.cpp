// The new PC's answer to an old PC that stops reading, on a network whose packets are as small as a
// LAN's: the answer, long, fills the buffers and its sending has to wait.
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "reseau/envoi.h"
#include "reseau/espace_isole.h"
#include "reseau/messages.h"
#include "reseau/reception.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

TEST(ReceptionLan, DansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole("ReceptionLanIsolee.*"), 0);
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
    ReglagesEnvoi envoi;
    envoi.delai_connexion_ms = 2'000;
    auto canal = connecter_nouveau_pc("127.0.0.1", reception->code_courant->lire(), 0, envoi);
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

}  // namespace
