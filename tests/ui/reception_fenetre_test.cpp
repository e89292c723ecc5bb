// The restore source and the waiting screen driven headless through the test seam, inside a network
// namespace that holds only the loopback: the reception started from the window, wrong codes sent by
// "--essai-envoyer", the pairing that leads through the progress screen to the restore choice, and the ends
// of a reception that never pairs.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "commun/machine.h"
#include "plateforme/heure_locale.h"
#include "plateforme/sockets.h"
#include "reseau/ecouteur_coupe.h"
#include "reseau/envoi.h"
#include "reseau/espace_isole.h"
#include "secret/scelle.h"
#include "ui/actions.h"
#include "ui/ecrans/regles_restauration.h"
#include "outils_restauration.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

namespace {

// Each inner test in a namespace of its own, as a test of its own: each lasts a few minutes under load.
const char* const tests_isoles[] = {"CodeMauvaisCodesPuisAppairage", "RecevoirPuisAnnuler", "PortDejaPris",
                                    "EcouteurMortRetourALaSource", "FermetureRenonceeLaisseFinirLaReception",
                                    "DeuxReceptionsDeLaMemeMinute", "AnnulerCoupeUnAncienPcSilencieux"};

class ReceptionFenetreEspace : public testing::TestWithParam<const char*> {};

TEST_P(ReceptionFenetreEspace, DansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole(std::string("ReceptionFenetreIsolee.") + GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(Isolee, ReceptionFenetreEspace, testing::ValuesIn(tests_isoles),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// No inner test is left without its run: a name missing from the list would never run.
TEST(ReceptionFenetre, ChaqueTestIsoleALeSien) {
  std::set<std::string> inscrits;
  const auto& unite = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unite.total_test_suite_count(); ++i) {
    const auto& suite = *unite.GetTestSuite(i);
    if (std::string(suite.name()) != "ReceptionFenetreIsolee") continue;
    for (int j = 0; j < suite.total_test_count(); ++j) inscrits.insert(suite.GetTestInfo(j)->name());
  }
  EXPECT_EQ(inscrits, std::set<std::string>(std::begin(tests_isoles), std::end(tests_isoles)));
}

// A migration folder of one letter in Documents.
void migration_d_une_lettre(kvt_test::MigrationEssai& m) {
  m.fichier("fichiers/Documents/lettre.txt", "Bonjour");
  m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  m.ecrire();
}

// A small Windows-like profile; one file large enough for the transfer to last a few frames.
void profil_reception(const fs::path& p) {
  kvt_test::ecrire_fichier(p / "Documents/lettre.txt", "Bonjour");
  kvt_test::ecrire_fichier(p / "Desktop/note.txt", "note");
  std::string gros(48 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < gros.size(); ++i) gros[i] = static_cast<char>((i * 2654435761u) >> 13);
  kvt_test::ecrire_fichier(p / "Documents/Gros/video.bin", gros);
}

std::set<std::string> fichiers(const fs::path& dossier) {
  std::set<std::string> rels;
  for (auto& e : fs::recursive_directory_iterator(dossier))
    if (e.is_regular_file()) rels.insert(fs::relative(e.path(), dossier).generic_string());
  return rels;
}

// Until nothing listens on the transfer port (false after a generous deadline).
bool port_ferme() {
  return kvt_test::attendre_que([] { return !connecter_tcp({"127.0.0.1", port_transfert}, 500).ok(); });
}

std::string autre_code(const std::string& code) {
  std::string r = code;
  r.back() = r.back() == '9' ? '0' : static_cast<char>(r.back() + 1);
  return r;
}

// The waiting screen over a reception's records alone (nothing listens): the wrong codes and the dropped
// connections, each on its line in the warning colour once above 0.
TEST(ReceptionFenetre, ComptesDeLAttente) {
  kvt_test::EnvironnementRestauration env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  app.reception = kvt_test::reception_factice(env.d / "Reception", "123456");
  app.ecran = Ecran::AttenteAncienPc;
  struct Cas {
    std::uint32_t faux;
    std::uint32_t ecartees;
  };
  const std::uint32_t avertissement = rgba32(app.palette[Avertissement]);
  for (const Cas c : {Cas{0, 0}, Cas{3, 0}, Cas{0, 1000}, Cas{4, 12}}) {
    SCOPED_TRACE(std::to_string(c.faux) + " / " + std::to_string(c.ecartees));
    app.reception->codes_faux->store(c.faux);
    app.reception->connexions_ecartees->store(c.ecartees);
    banc.trame();
    EXPECT_TRUE(banc.montre("123  456"));
    const TraceWidget* faux = banc.trouver(ligne_mauvais_codes(c.faux));
    const TraceWidget* ecartees = banc.trouver(ligne_connexions_ecartees(c.ecartees));
    EXPECT_EQ(faux != nullptr, c.faux > 0);
    EXPECT_EQ(ecartees != nullptr, c.ecartees > 0);
    if (ecartees) {
      EXPECT_EQ(ecartees->couleur, avertissement);
    }
    if (faux && ecartees) {
      EXPECT_LT(faux->min.y, ecartees->min.y) << "the wrong codes first";
    }
  }
  app.reception.reset();
}

TEST(ReceptionFenetreIsolee, CodeMauvaisCodesPuisAppairage) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementRestauration env;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "attente");
  const fs::path profil = env.d / "profil";
  profil_reception(profil);
  BancEssai banc;
  banc.trame();
  AppMigration& app = *banc.app;
  ASSERT_EQ(app.ecran, Ecran::AttenteAncienPc);
  ASSERT_TRUE(app.reception.has_value());
  const std::string code = app.reception->code_courant->lire();
  ASSERT_EQ(code.size(), 6u);
  const fs::path dossier = app.reception->dossier;
  EXPECT_EQ(dossier.parent_path(), env.d / "maison" / "Korvanet-Migration");
  EXPECT_EQ(dossier.filename().string().rfind("Reception_", 0), 0u);
  EXPECT_TRUE(banc.montre("En attente de l'ancien PC…"));
  EXPECT_TRUE(banc.montre(code.substr(0, 3) + "  " + code.substr(3)));
  EXPECT_TRUE(banc.montre(ligne_ce_pc(nom_machine(), "127.0.0.1")));
  EXPECT_TRUE(banc.montre("Les données reçues seront enregistrées dans " + dossier.string()));
  EXPECT_FALSE(banc.montre("mauvais code(s)"));
  EXPECT_EQ(banc.derniere.redessiner_dans, 0.25);

  // Three wrong codes: the count shows, the code stays.
  for (int i = 0; i < 3; ++i) {
    auto envoi = kvt_test::executer_programme({"--essai-envoyer", profil.string(), "127.0.0.1", autre_code(code)});
    EXPECT_EQ(envoi.code, 0);
  }
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.montre(ligne_mauvais_codes(3)); }));
  EXPECT_EQ(app.reception->code_courant->lire(), code);
  EXPECT_EQ(app.ecran, Ecran::AttenteAncienPc);

  // The right code: the window follows the reception on the progress screen, then opens the folder.
  kvt_test::Execution envoi;
  std::thread expediteur([&] { envoi = kvt_test::executer_programme({"--essai-envoyer", profil.string(), "127.0.0.1", code}); });
  bool suivie = false;
  const bool arrivee = trames_jusqu_a(banc, [&] {
    if (app.ecran == Ecran::Progression && app.affichage_progression &&
        app.affichage_progression->titre == "Réception en cours" &&
        app.affichage_progression->sous_titre == "Depuis : " + nom_machine() + " (127.0.0.1)" &&
        app.affichage_progression->genre == GenreTache::Reception)
      suivie = true;
    return app.ecran == Ecran::ChoixRestauration;
  }, 120);
  expediteur.join();
  ASSERT_TRUE(arrivee) << envoi.sortie;
  EXPECT_TRUE(suivie) << "the progress screen followed the reception";
  EXPECT_NE(envoi.sortie.find("Envoi terminé : "), std::string::npos) << envoi.sortie;
  EXPECT_FALSE(app.reception.has_value());
  EXPECT_EQ(app.dossier_migration, dossier);
  EXPECT_EQ(app.code_restauration, code) << "the pairing code is the protection code";
  ASSERT_TRUE(app.manifeste.temoin.has_value());
  EXPECT_TRUE(verifier_code(app.code_restauration, *app.manifeste.temoin));
  EXPECT_TRUE(fichiers(dossier).count("fichiers/Documents/Gros/video.bin"));
  EXPECT_EQ(kvt_test::lire_fichier(dossier / "fichiers/Documents/Gros/video.bin"),
            kvt_test::lire_fichier(profil / "Documents/Gros/video.bin"));
  EXPECT_TRUE(port_ferme());
  // The plan job ends before the fakes leave PATH.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.plan_reinstallation.has_value(); }));
  banc.trame();
  EXPECT_TRUE(banc.montre("Choisir quoi restaurer"));
}

TEST(ReceptionFenetreIsolee, RecevoirPuisAnnuler) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementRestauration env;
  BancEssai banc;
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Restaurer sur ce PC Linux", GenreTrace::Carte));
  banc.trame();
  EXPECT_TRUE(banc.montre("D'où viennent les données ?"));
  EXPECT_TRUE(banc.montre("Le dossier « Migration_… » créé sur le disque externe ou le NAS (migration ou sauvegarde "
                          "avant formatage)."));
  EXPECT_TRUE(banc.montre("L'ancien PC envoie ses données directement à celui-ci, chiffrées. Ce PC affiche un code "
                          "à 6 chiffres."));
  // Only the button acts: a click on the card's title does nothing.
  banc.cliquer_en(banc.trouver("Recevoir par le réseau")->centre());
  EXPECT_EQ(banc.app->ecran, Ecran::SourceRestauration);
  ASSERT_TRUE(banc.cliquer("Recevoir", GenreTrace::Bouton));
  ASSERT_EQ(banc.app->ecran, Ecran::AttenteAncienPc);
  ASSERT_TRUE(banc.app->reception.has_value());
  auto arret = banc.app->reception->arret;
  EXPECT_TRUE(connecter_tcp({"127.0.0.1", port_transfert}, 1000).ok()) << "listening";
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  EXPECT_EQ(banc.app->ecran, Ecran::SourceRestauration);
  EXPECT_FALSE(banc.app->reception.has_value());
  EXPECT_TRUE(arret->load());
  EXPECT_TRUE(port_ferme());
  // Screen 7 without a reception: its heading alone.
  banc.app->ecran = Ecran::AttenteAncienPc;
  banc.trame();
  EXPECT_TRUE(banc.montre(titre_attente));
  EXPECT_FALSE(banc.trouver("Annuler", GenreTrace::Bouton));
}

TEST(ReceptionFenetreIsolee, PortDejaPris) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementRestauration env;
  auto occupe = ecouter_tcp({"0.0.0.0", port_transfert});
  ASSERT_TRUE(occupe.ok());
  BancEssai banc;
  banc.app->parcours = Parcours::Restauration;
  banc.app->ecran = Ecran::SourceRestauration;
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Recevoir", GenreTrace::Bouton));
  EXPECT_EQ(banc.app->ecran, Ecran::SourceRestauration);
  EXPECT_FALSE(banc.app->reception.has_value());
  ASSERT_TRUE(std::holds_alternative<Avis>(banc.app->dialogue));
  EXPECT_EQ(std::get<Avis>(banc.app->dialogue).message,
            "Impossible d'ouvrir le port 47290 : Address already in use (os error 98)");
  // The start page "attente" leaves the same notice over the restore source.
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "attente");
  BancEssai depart;
  depart.trames(2);
  EXPECT_EQ(depart.app->ecran, Ecran::SourceRestauration);
  EXPECT_TRUE(depart.montre("Impossible d'ouvrir le port 47290 : Address already in use (os error 98)"));
}

TEST(ReceptionFenetreIsolee, EcouteurMortRetourALaSource) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementRestauration env;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "attente");
  BancEssai banc;
  banc.trame();
  ASSERT_EQ(banc.app->ecran, Ecran::AttenteAncienPc);
  auto arret = banc.app->reception->arret;
  ASSERT_TRUE(kvt_test::couper_ecouteur(port_transfert));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->ecran == Ecran::SourceRestauration; }));
  ASSERT_TRUE(std::holds_alternative<Avis>(banc.app->dialogue));
  EXPECT_EQ(std::get<Avis>(banc.app->dialogue).message.rfind("La réception s'est arrêtée : le port 47290", 0), 0u);
  EXPECT_FALSE(banc.app->reception.has_value());
  EXPECT_TRUE(arret->load());
  banc.trames(2);
  EXPECT_TRUE(banc.montre("La réception s'est arrêtée"));
  EXPECT_TRUE(banc.montre("D'où viennent les données ?"));
}

// A close request while the old PC sends, answered "Annuler" (or Escape): the transfer goes on, and its end
// is a success on both PCs, the received folder opened for the restore.
TEST(ReceptionFenetreIsolee, FermetureRenonceeLaisseFinirLaReception) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementRestauration env;
  kvt_test::MigrationEssai m;
  migration_d_une_lettre(m);
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "attente");
  BancEssai banc;
  banc.trame();
  AppMigration& app = *banc.app;
  ASSERT_EQ(app.ecran, Ecran::AttenteAncienPc);
  const std::string code = app.reception->code_courant->lire();
  const ProgressionPartagee p = app.progression_reception;

  // The old PC pairs and sends the folder's files, then waits before its end.
  ReglagesEnvoi reglages;
  reglages.delai_recu_ms = 20'000;
  auto canal = connecter_nouveau_pc("127.0.0.1", code, 0, reglages);
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  for (const std::string rel : {"fichiers/Documents/lettre.txt", "controle.json", "manifest.json"}) {
    const std::string contenu = kvt_test::lire_fichier(m.dossier.chemin / rel);
    ASSERT_TRUE(envoyer_octets_canal(*canal, rel,
                                     std::span(reinterpret_cast<const unsigned char*>(contenu.data()), contenu.size()))
                    .ok());
  }
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    return app.affichage_progression && app.affichage_progression->genre == GenreTache::Reception;
  }));

  // The technician closes the window by mistake, then keeps the reception going.
  EXPECT_TRUE(banc.trame([](ContexteTrame& t) { t.fermeture_demandee = true; }).garder_ouverte);
  ASSERT_TRUE(std::holds_alternative<Dialogue>(app.dialogue));
  banc.trames(2);
  banc.appuyer_echap();
  ASSERT_TRUE(std::holds_alternative<std::monostate>(app.dialogue));
  EXPECT_FALSE(app.fermeture_confirmee);

  // The old PC ends its transfer: it gets the answer, and the new PC opens what it received.
  auto recu = terminer_envoi_canal(*canal, reglages);
  EXPECT_TRUE(recu.ok()) << recu.texte_erreur();
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return p->termine.load() && !app.affichage_progression; }));
  EXPECT_EQ(p->issue.lire(), std::nullopt);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran != Ecran::Progression; }));
  EXPECT_EQ(app.ecran, Ecran::ChoixRestauration);
  if (const auto* avis = std::get_if<Avis>(&app.dialogue)) ADD_FAILURE() << avis->message;
  // The plan job ends before the fakes leave PATH.
  if (app.ecran == Ecran::ChoixRestauration) {
    ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.plan_reinstallation.has_value(); }));
  }
}

// The old PC pairs, sends a file, then stays silent (preparing its next element, or gone without a word):
// "Annuler" ends the reception at once, with its failure said, instead of waiting for the old PC.
TEST(ReceptionFenetreIsolee, AnnulerCoupeUnAncienPcSilencieux) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementRestauration env;
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", "attente");
  BancEssai banc;
  banc.trame();
  AppMigration& app = *banc.app;
  ASSERT_EQ(app.ecran, Ecran::AttenteAncienPc);
  const ProgressionPartagee p = app.progression_reception;
  auto canal = connecter_nouveau_pc("127.0.0.1", app.reception->code_courant->lire(), 0);
  ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
  const std::string lettre = "Bonjour";
  ASSERT_TRUE(envoyer_octets_canal(*canal, "fichiers/Documents/lettre.txt",
                                   std::span(reinterpret_cast<const unsigned char*>(lettre.data()), lettre.size()))
                  .ok());
  ASSERT_TRUE(trames_jusqu_a(banc, [&] {
    return app.affichage_progression && app.affichage_progression->genre == GenreTache::Reception;
  }));

  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return p->termine.load() && app.ecran != Ecran::Progression; }));
  const std::optional<std::string> issue = p->issue.lire();
  ASSERT_TRUE(issue.has_value());
  EXPECT_EQ(issue->rfind("Transfert interrompu", 0), 0u) << *issue;
  EXPECT_EQ(app.ecran, Ecran::SourceRestauration);
  ASSERT_TRUE(std::holds_alternative<Avis>(app.dialogue));
  EXPECT_EQ(std::get<Avis>(app.dialogue).message, *issue);
}

// A reception cut after pairing, then a new one started within the same minute: the new one writes into a
// folder of its own, never among what the first old PC left, so that the folder it opens for the restore
// holds only what the second old PC sent.
TEST(ReceptionFenetreIsolee, DeuxReceptionsDeLaMemeMinute) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementRestauration env;
  kvt_test::MigrationEssai m;
  migration_d_une_lettre(m);
  const std::string autre = "le document d'un autre client";
  auto octets_de = [](const std::string& t) {
    return std::span(reinterpret_cast<const unsigned char*>(t.data()), t.size());
  };
  BancEssai banc;
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  app.ecran = Ecran::SourceRestauration;
  banc.trame();

  fs::path premier, second;
  // Both receptions within one minute (once more when the clock turned a minute in between).
  for (int essai = 0; essai < 3; ++essai) {
    const std::string minute = heure_locale("%Y-%m-%d_%H%M");
    ASSERT_TRUE(banc.cliquer("Recevoir", GenreTrace::Bouton));
    ASSERT_EQ(app.ecran, Ecran::AttenteAncienPc);
    premier = app.reception->dossier;
    // A first old PC pairs, sends one file, and stops there: its connection closes without its end.
    {
      auto canal = connecter_nouveau_pc("127.0.0.1", app.reception->code_courant->lire(), 0);
      ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
      ASSERT_TRUE(envoyer_octets_canal(*canal, "fichiers/Documents/autre-client.txt", octets_de(autre)).ok());
      ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::Progression; }));
    }
    ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::SourceRestauration; }));
    ASSERT_TRUE(std::holds_alternative<Avis>(app.dialogue));
    ASSERT_EQ(kvt_test::lire_fichier(premier / "fichiers/Documents/autre-client.txt"), autre);
    app.dialogue = std::monostate{};
    banc.trames(2);
    // The technician receives again.
    ASSERT_TRUE(banc.cliquer("Recevoir", GenreTrace::Bouton));
    ASSERT_EQ(app.ecran, Ecran::AttenteAncienPc);
    second = app.reception->dossier;
    if (heure_locale("%Y-%m-%d_%H%M") == minute) break;
    app.reception.reset();
    app.ecran = Ecran::SourceRestauration;
    banc.trames(2);
  }
  EXPECT_NE(second, premier);
  EXPECT_FALSE(fs::exists(second)) << "a folder of its own, made when an old PC pairs";

  // The second old PC sends its migration whole; the window opens what it received.
  {
    auto canal = connecter_nouveau_pc("127.0.0.1", app.reception->code_courant->lire(), 0);
    ASSERT_TRUE(canal.ok()) << canal.texte_erreur();
    for (const std::string rel : {"fichiers/Documents/lettre.txt", "controle.json", "manifest.json"})
      ASSERT_TRUE(envoyer_octets_canal(*canal, rel, octets_de(kvt_test::lire_fichier(m.dossier.chemin / rel))).ok());
    auto recu = terminer_envoi_canal(*canal);
    ASSERT_TRUE(recu.ok()) << recu.texte_erreur();
  }
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::ChoixRestauration; }));
  EXPECT_EQ(app.dossier_migration, second);
  EXPECT_EQ(fichiers(app.dossier_migration), (std::set<std::string>{"controle.json", "fichiers/Documents/lettre.txt",
                                                                     "manifest.json"}));
  // Restored: this customer's Documents receive this migration's files only.
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.plan_reinstallation.has_value(); }));
  demarrer_restauration(app);
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return app.ecran == Ecran::RapportRestauration; }));
  EXPECT_EQ(kvt_test::lire_fichier(env.d / "maison/Documents/lettre.txt"), "Bonjour");
  EXPECT_FALSE(fs::exists(env.d / "maison/Documents/autre-client.txt"));
}

}  // namespace
