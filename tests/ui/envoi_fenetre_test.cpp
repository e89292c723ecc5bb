// A send started from the window, inside a network namespace holding only the loopback: to
// "--essai-recevoir", the received folder holds the same files as a folder capture of the same profile made
// by the window, with the same contents for the user's files; to a new PC that never answers, "Annuler"
// ends it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "elements/controle.h"
#include "outils_ecrans.h"
#include "plateforme/sockets.h"
#include "reseau/espace_isole.h"
#include "ui/actions.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

namespace {

std::string ligne(FILE* f) {
  char tampon[4096];
  if (!std::fgets(tampon, sizeof tampon, f)) return {};
  return tampon;
}

bool elements_mesures(AppMigration& app) {
  return app.mesures_elements->avec([](const auto& t) {
    return std::all_of(t.begin(), t.end(), [](const auto& m) { return m.has_value(); });
  });
}

// The window's capture of the environment's profile, to the folder or to the new PC; its end screen.
void capturer_envoi(BancEssai& banc) {
  AppMigration& app = *banc.app;
  ASSERT_TRUE(banc.cliquer(app.vers_reseau ? "Envoyer au nouveau PC" : "Démarrer la capture", GenreTrace::Bouton));
  ASSERT_TRUE(app.affichage_progression.has_value());
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }));
  ASSERT_TRUE(app.issue_capture && app.issue_capture->index() == 0)
      << (app.issue_capture ? std::get<1>(*app.issue_capture) : std::string());
}

}  // namespace

TEST(EnvoiFenetre, DansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole("EnvoiFenetreIsole.*"), 0);
}

TEST(EnvoiFenetreIsole, LeDossierRecuEgaleLaCaptureDansUnDossier) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  std::string gros(3 * 1024 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < gros.size(); ++i) gros[i] = static_cast<char>((i * 2654435761u) >> 13);
  kvt_test::ecrire_fichier(env.d / "profil/Documents/Gros/video.bin", gros);
  fs::create_directories(env.d / "dest");

  FILE* recepteur = popen((kvt_test::executable().string() + " --essai-recevoir '" + (env.d / "recu").string() +
                           "' 2>&1").c_str(), "r");
  ASSERT_NE(recepteur, nullptr);
  const std::string premiere = ligne(recepteur);
  ASSERT_EQ(premiere.substr(0, 5), "CODE ") << premiere;

  BancEssai banc;
  AppMigration& app = *banc.app;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return elements_mesures(app); }));
  app.vers_reseau = true;
  app.adresse_ip = "127.0.0.1";
  app.code_nouveau_pc = premiere.substr(5, 3) + " " + premiere.substr(8, 3);
  banc.trame();
  capturer_envoi(banc);
  EXPECT_FALSE(app.dossier_capture.has_value());
  EXPECT_TRUE(banc.montre("Le nouveau PC a reçu les données : continuer la restauration sur le nouveau PC."));
  EXPECT_EQ(banc.trouver("Imprimer la fiche", GenreTrace::Bouton), nullptr);
  while (!ligne(recepteur).empty()) {
  }
  const int etat = pclose(recepteur);
  EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0);

  ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Bouton));
  app.ecran = Ecran::Destination;
  app.vers_reseau = false;
  app.dossier_destination = (env.d / "dest").string();
  banc.trame();
  capturer_envoi(banc);
  const fs::path dossier = *app.dossier_capture;

  const auto recu = lire_controle(env.d / "recu");
  const auto copie = lire_controle(dossier);
  ASSERT_TRUE(recu && copie);
  std::map<std::string, bool> chemins_recus, chemins_copies;
  for (const auto& [rel, _] : *recu) chemins_recus[rel] = true;
  for (const auto& [rel, _] : *copie) chemins_copies[rel] = true;
  EXPECT_EQ(chemins_recus, chemins_copies);
  std::size_t compares = 0;
  for (const auto& [rel, empreinte] : *copie) {
    // Sealed secrets differ by their code (the pairing code over the network) and their random salt.
    if (rel.starts_with("secrets/") || rel.starts_with("reglages/")) continue;
    ++compares;
    EXPECT_EQ(recu->at(rel), empreinte) << rel;
    EXPECT_TRUE(kvt_test::lire_fichier(env.d / "recu" / rel) == kvt_test::lire_fichier(dossier / rel)) << rel;
  }
  EXPECT_GE(compares, 4u);
}

// A new PC that takes the connection and never answers: "Annuler" on the progress screen ends the send at
// once (every wait of it lasts a minute or more), and the end screen says it was cancelled.
TEST(EnvoiFenetreIsole, AnnulerPendantLAttenteDuNouveauPc) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "destination");
  auto muet = ecouter_tcp({"127.0.0.1", 0});
  ASSERT_TRUE(muet.ok());
  (void)mode_non_bloquant(*muet, true);
  const std::uint16_t port = *port_local(*muet);

  BancEssai banc;
  AppMigration& app = *banc.app;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return elements_mesures(app); }));
  app.vers_reseau = true;
  app.adresse_ip = "127.0.0.1:" + std::to_string(port);
  app.code_nouveau_pc = "123 456";
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Envoyer au nouveau PC", GenreTrace::Bouton));
  ASSERT_TRUE(app.affichage_progression.has_value());
  // The old PC is connected and waits for the hello.
  std::optional<ConnexionAcceptee> connexion;
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    if (auto a = accepter_connexion(*muet); a && *a) connexion = std::move(**a);
    return connexion.has_value();
  }));
  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  // Well before the minute each wait of the send lasts, however loaded the machine.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::FinCapture; }, 50))
      << "the send went on waiting after the cancel";
  ASSERT_TRUE(app.issue_capture && app.issue_capture->index() == 1);
  EXPECT_EQ(std::get<1>(*app.issue_capture), "Transfert annulé.");
  banc.trame();
  EXPECT_TRUE(banc.montre("Transfert annulé."));
}
