// "--essai-recevoir" run as a program, fed by an old PC made of this program's own pieces.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "commun/empreinte.h"
#include "commun/machine.h"
#include "reseau/envoi.h"
#include "reseau/espace_isole.h"
#include "reseau/messages.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// Same pattern as the other outer tests: rerun in a namespace with only the isolated suite
// selected.
TEST(EssaiRecevoir, DansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole("EssaiRecevoirIsole.*"), 0);
}

TEST(EssaiRecevoirIsole, CodePuisReception) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::DossierTemporaire tmp;
  const fs::path dossier = tmp / "recu";
  FILE* programme = popen((kvt_test::executable().string() + " --essai-recevoir '" + dossier.string() + "'").c_str(), "r");
  ASSERT_NE(programme, nullptr);
  const std::string premiere = kvt_test::lire_ligne(programme);
  // Twelve characters: "CODE ", six code characters and the newline.
  ASSERT_EQ(premiere.size(), 12u) << premiere;
  ASSERT_EQ(premiere.substr(0, 5), "CODE ");
  const std::string code = premiere.substr(5, 6);

  // The 7 passed here is the announced total, shown as the second figure in "7 o / 7 o".
  auto canal = connecter_nouveau_pc("127.0.0.1", code, 7);
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  const std::string contenu = "bonjour";
  // One file as a sender transmits it: the announcement with its size, one data frame, then the
  // closing message carrying the digest of the content.
  ASSERT_TRUE(envoyer_message(*canal, MessageFichier{0.0, "Bureau/note.txt", "fichier", 7}).ok());
  ASSERT_TRUE(envoyer_trame_chiffree(*canal, GenreTrame::Donnees,
                                     std::vector<unsigned char>(contenu.begin(), contenu.end()))
                  .ok());
  ASSERT_TRUE(
      envoyer_message(*canal, MessageFinFichier{true, empreinte_hex(std::string_view(contenu)), "fin_fichier"}).ok());
  auto abimes = terminer_envoi_canal(*canal);
  ASSERT_TRUE(abimes.ok()) << abimes.texte_erreur();
  EXPECT_TRUE(abimes->empty());

  EXPECT_EQ(kvt_test::lire_ligne(programme),
            "Réception terminée : None — reçu de Some(\"" + nom_machine() + " (127.0.0.1)\")\n");
  EXPECT_EQ(kvt_test::lire_ligne(programme), "  7 o / 7 o — 0 erreur(s)\n");
  // An empty read means the receiver closed its output after the two lines.
  EXPECT_EQ(kvt_test::lire_ligne(programme), "");
  const int etat = pclose(programme);
  EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0) << etat;
  EXPECT_EQ(kvt_test::lire_fichier(dossier / "Bureau" / "note.txt"), contenu);
}

TEST(EssaiRecevoirIsole, PortPrisCodeDeSortieUn) {
  KVT_SEULEMENT_ISOLE();
  // The test holds the transfer port itself, so the receiver cannot listen: it prints nothing on
  // its standard output and must exit with code 1.
  auto occupe = ecouter_tcp({"0.0.0.0", port_transfert});
  ASSERT_TRUE(occupe.ok());
  kvt_test::DossierTemporaire tmp;
  FILE* programme = popen((kvt_test::executable().string() + " --essai-recevoir '" + (tmp / "r").string() + "'").c_str(), "r");
  ASSERT_NE(programme, nullptr);
  EXPECT_EQ(kvt_test::lire_ligne(programme), "");
  const int etat = pclose(programme);
  EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 1) << etat;
}

}  // namespace
