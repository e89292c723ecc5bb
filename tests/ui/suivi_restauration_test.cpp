// The ends of the reception and restore jobs as the per-frame update takes them: a received folder that is
// no migration folder, a failed reception, a restore's outcome replacing an earlier one (whose decrypted
// password files go first), and a restore that left nothing in its slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "plateforme/dossier_prive.h"
#include "ui/actions.h"
#include "outils_restauration.h"

namespace fs = std::filesystem;

namespace {

// A reception that has paired and ended, as its records stand.
ProgressionPartagee reception_finie(AppMigration& app, const fs::path& dossier, std::optional<std::string> issue) {
  auto p = std::make_shared<Progression>();
  app.reception = kvt_test::reception_factice(dossier, "123456");
  app.reception->expediteur->ecrire(std::string("VIEUX-PC (192.168.1.20)"));
  app.progression_reception = p;
  app.parcours = Parcours::Restauration;
  ouvrir_progression(app, p, "Réception en cours", "Depuis : VIEUX-PC (192.168.1.20)", GenreTache::Reception);
  terminer_progression(*p, std::move(issue));
  return p;
}

}  // namespace

TEST(SuiviRestauration, FinsDUneReception) {
  kvt_test::EnvironnementRestauration env;
  struct Cas {
    const char* nom;
    bool manifeste;
    std::optional<std::string> issue;
    Ecran ecran;
    std::optional<std::string> avis;
  };
  const Cas cas[] = {
      {"dossier sans manifeste", false, std::nullopt, Ecran::SourceRestauration,
       "Ce dossier ne contient pas de migration complète (manifest.json absent)."},
      {"transfert interrompu", true, "Transfert interrompu : connexion fermée par l'autre PC",
       Ecran::SourceRestauration, "Transfert interrompu : connexion fermée par l'autre PC"},
      {"dossier reçu", true, std::nullopt, Ecran::ChoixRestauration, std::nullopt},
  };
  for (const auto& c : cas) {
    kvt_test::MigrationEssai m;
    if (c.manifeste) {
      m.element("fichiers.Documents", "Documents");  // a migration describes what it holds
      m.ecrire();
    }
    BancEssai banc;
    AppMigration& app = *banc.app;
    reception_finie(app, m.dossier.chemin, c.issue);
    auto arret = app.reception->arret;
    // A received folder is then read on a worker behind the progress screen.
    ASSERT_TRUE(kvt_test::trames_jusqu_a(banc, [&] { return app.ecran != Ecran::Progression; })) << c.nom;
    EXPECT_EQ(app.ecran, c.ecran) << c.nom;
    EXPECT_FALSE(app.affichage_progression.has_value()) << c.nom << ": never an empty progress screen";
    EXPECT_FALSE(app.reception.has_value()) << c.nom;
    EXPECT_TRUE(arret->load()) << c.nom;
    if (c.avis) {
      ASSERT_TRUE(std::holds_alternative<Avis>(app.dialogue)) << c.nom;
      EXPECT_EQ(std::get<Avis>(app.dialogue).message, *c.avis) << c.nom;
    } else {
      EXPECT_EQ(app.dossier_migration, m.dossier.chemin);
      EXPECT_EQ(app.code_restauration, "123456") << "the pairing code in force";
      ASSERT_TRUE(kvt_test::trames_jusqu_a(banc, [&] { return app.plan_reinstallation.has_value(); }));
    }
  }
}

TEST(SuiviRestauration, NouveauResultatEffaceLesMotsDePasseDuPrecedent) {
  kvt_test::EnvironnementRestauration env;
  kvt_test::VariableTemporaire temporaire("TMPDIR", (env.d / "tmp").string());
  fs::create_directories(env.d / "tmp");
  BancEssai banc;
  AppMigration& app = *banc.app;
  const fs::path prive = env.d / "tmp" / "Korvanet-mots-de-passe-aaaaaa";
  ASSERT_TRUE(creer_dossier_prive(prive).ok());
  kvt_test::ecrire_fichier(prive / "Mots de passe Google Chrome.csv", "secret");
  BilanRestauration ancien;
  ancien.mots_de_passe = {{"chrome", prive / "Mots de passe Google Chrome.csv"}};
  app.bilan_restauration = IssueRestauration(std::in_place_index<0>, std::move(ancien), std::vector<ResultatLogiciel>{});

  // A second restore ends: its outcome in the slot, then its progress finished.
  auto p = std::make_shared<Progression>();
  app.resultat_restauration = std::make_shared<EmplacementRestauration>();
  BilanRestauration nouveau;
  nouveau.faits = {{"Documents", "1 fichier(s) copié(s)"}};
  std::vector<ResultatLogiciel> resultats(1);
  resultats[0].nom = "VLC";
  app.resultat_restauration->ecrire(IssueRestauration(std::in_place_index<0>, nouveau, resultats));
  ouvrir_progression(app, p, "Restauration en cours", "Dans : /home/x", GenreTache::Restauration);
  terminer_progression(*p, std::nullopt);
  banc.trames(2);
  EXPECT_EQ(app.ecran, Ecran::RapportRestauration);
  EXPECT_FALSE(fs::exists(prive)) << "the earlier outcome's files erased";
  ASSERT_TRUE(app.bilan_restauration && app.bilan_restauration->index() == 0);
  EXPECT_EQ(std::get<0>(*app.bilan_restauration).second.size(), 1u) << "the software results come from the slot";
  EXPECT_TRUE(banc.montre("•  Logiciels : 1 sur 1 installé(s) ou déjà présent(s)"));

  // A restore that left nothing in its slot: its failure text, else "Erreur inconnue.".
  for (const std::optional<std::string>& issue : {std::optional<std::string>("Restauration annulée (les éléments déjà "
                                                                             "copiés restent en place)."),
                                                  std::optional<std::string>()}) {
    auto q = std::make_shared<Progression>();
    app.resultat_restauration = std::make_shared<EmplacementRestauration>();
    ouvrir_progression(app, q, "Restauration en cours", "Dans : /home/x", GenreTache::Restauration);
    terminer_progression(*q, issue);
    banc.trames(2);
    ASSERT_TRUE(app.bilan_restauration && app.bilan_restauration->index() == 1);
    EXPECT_EQ(std::get<1>(*app.bilan_restauration), issue.value_or("Erreur inconnue."));
    EXPECT_TRUE(banc.montre("La restauration n'a pas abouti"));
  }
}
