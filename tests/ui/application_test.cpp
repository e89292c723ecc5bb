// The window's state and update driven headless through the test seam: home screen, side bar, modals,
// close request, screenshot mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/support.h"
#include "ui/banc_essai.h"
#include "ui/dialogues.h"
#include "ui/ecrans/flux.h"
#include "ui/mise_a_jour.h"
#include "ui/suivi.h"
#include "ui/theme.h"

namespace fs = std::filesystem;

namespace {

// The environment of a plain start: no screenshot mode, no start page, a data folder of the test's own.
struct Environnement {
  // `d` is declared first because `xdg` uses it. Members are destroyed in reverse, so the
  // variables are restored before the folder is removed. Each test's settings file is therefore
  // read and written under d/conf.
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg{"XDG_CONFIG_HOME", (d / "conf").string()};
  // std::nullopt unsets each variable for the test, so an outer screenshot or theme setting cannot
  // leak in.
  kvt_test::VariableTemporaire theme{"KVT_THEME", std::nullopt};
  kvt_test::VariableTemporaire capture{"KVT_CAPTURE", std::nullopt};
  kvt_test::VariableTemporaire page{"KVT_CAPTURE_PAGE", std::nullopt};
  kvt_test::VariableTemporaire image{"KVT_CAPTURE_IMAGE", std::nullopt};
  kvt_test::VariableTemporaire apropos{"KVT_CAPTURE_APROPOS", std::nullopt};
  kvt_test::VariableTemporaire automatique{"KVT_AUTO", std::nullopt};
};

// Puts the app on the progress screen with a followed capture job. The returned progress lets a
// test read its annuler or termine flags, or end it.
ProgressionPartagee travail_en_cours(AppMigration& app) {
  auto p = std::make_shared<Progression>();
  app.affichage_progression = AffichageProgression{"Capture en cours", "Vers : /x", {}, p, GenreTache::Capture};
  app.ecran = Ecran::Progression;
  return p;
}

// Counts the entries of one kind among everything the bench recorded in banc.journal.
std::size_t nombre(const BancEssai& banc, GenreTrace genre) {
  std::size_t n = 0;
  for (const auto& e : banc.journal.elements) n += e.genre == genre;
  return n;
}

}  // namespace

// Checks what the very first frame shows with no settings file and no variables set.
TEST(Application, AccueilALaCreation) {
  Environnement env;
  BancEssai banc;
  banc.trame();
  const AppMigration& app = *banc.app;
  EXPECT_EQ(app.ecran, Ecran::Accueil);
  EXPECT_EQ(app.parcours, Parcours::Migration);
  EXPECT_EQ(app.palette_appliquee, 0);  // the first frame applied the light palette (automatic, no preference)
  EXPECT_EQ(app.code_protection.size(), 9u);
  EXPECT_FALSE(app.dossiers_profil.empty());
  EXPECT_TRUE(banc.montre("Que veux-tu faire sur cet ordinateur ?"));
  for (const auto& c : cartes_accueil(true)) {
    EXPECT_NE(banc.trouver(c.titre, GenreTrace::Carte), nullptr) << c.titre;
    EXPECT_TRUE(banc.montre(c.description.substr(0, 40))) << c.titre;
  }
  for (auto conseil : conseils_accueil(true)) EXPECT_TRUE(banc.montre(conseil)) << conseil;
  EXPECT_TRUE(banc.montre("Conseils"));
  // Side bar: title, home selected, foot; no mode and no steps on the home screen.
  EXPECT_TRUE(banc.montre("Migration"));
  EXPECT_TRUE(banc.montre("Korvanet"));
  const TraceWidget* accueil = banc.trouver("Accueil", GenreTrace::Navigation);
  ASSERT_NE(accueil, nullptr);
  EXPECT_TRUE(accueil->coche);
  EXPECT_NE(banc.trouver("Thème : automatique", GenreTrace::Navigation), nullptr);
  EXPECT_NE(banc.trouver("À propos", GenreTrace::Navigation), nullptr);
  EXPECT_TRUE(banc.montre("   Version 3.0.0"));
  EXPECT_FALSE(banc.montre("ANCIEN PC VERS NOUVEAU PC"));
  EXPECT_FALSE(banc.montre("Nettoyage (facultatif)"));
  // With the three cards' buttons, the home screen holds no other button.
  EXPECT_EQ(nombre(banc, GenreTrace::Bouton), 3u);  // the three "Commencer"
  EXPECT_FALSE(banc.derniere.redessiner_dans.has_value()) << "idle on the home screen";
}

TEST(Application, CartesVersLeurParcours) {
  Environnement env;
  struct Cas {
    std::string_view carte;
    Ecran ecran;
    Parcours parcours;
    std::string_view titre_barre;
  };
  // Each card must lead to its screen and mode, and give the side bar its title.
  const Cas cas[] = {
      {"Ancien PC vers nouveau PC", Ecran::Nettoyage, Parcours::Migration, "ANCIEN PC VERS NOUVEAU PC"},
      {"Sauvegarde avant formatage", Ecran::Nettoyage, Parcours::Formatage, "SAUVEGARDE AVANT FORMATAGE"},
      {"Restaurer sur ce PC Linux", Ecran::SourceRestauration, Parcours::Restauration, "RESTAURATION"},
  };
  BancEssai banc;
  banc.trame();
  for (const auto& c : cas) {
    // vers_reseau is set before each click to see the card reset it: the two capture modes clear
    // it, and restore keeps it.
    banc.app->vers_reseau = true;
    ASSERT_TRUE(banc.cliquer(c.carte, GenreTrace::Carte)) << c.carte;
    EXPECT_EQ(banc.app->ecran, c.ecran) << c.carte;
    EXPECT_EQ(banc.app->parcours, c.parcours) << c.carte;
    EXPECT_EQ(banc.app->vers_reseau, c.parcours == Parcours::Restauration) << "a capture mode goes to a folder";
    banc.trame();
    EXPECT_TRUE(banc.montre(c.titre_barre)) << c.carte;
    // Once off the home screen, its side bar entry is no longer checked.
    EXPECT_FALSE(banc.trouver("Accueil", GenreTrace::Navigation)->coche);
    ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Navigation));
    EXPECT_EQ(banc.app->ecran, Ecran::Accueil);
    EXPECT_EQ(banc.app->parcours, c.parcours) << "the mode stays";
  }
  // The card's own button leads to the same place.
  ASSERT_TRUE(banc.cliquer("Commencer", GenreTrace::Bouton));
  EXPECT_EQ(banc.app->ecran, Ecran::Nettoyage);
  EXPECT_EQ(banc.app->parcours, Parcours::Migration);
  banc.trame();
  EXPECT_TRUE(banc.montre("Étape 1 : nettoyage (facultatif)"));
  EXPECT_EQ(banc.derniere.redessiner_dans, 0.25) << "the cleaning step waits for its analysis";
}

TEST(Application, EtapesDeLaBarreLaterale) {
  Environnement env;
  BancEssai banc;
  banc.app->parcours = Parcours::Migration;
  // The migration job on the progress screen shows three finished steps, each an "ok" in the
  // success colour, then the current step as an arrow in the accent colour.
  travail_en_cours(*banc.app);
  banc.trame();
  std::vector<std::pair<std::string, std::uint32_t>> marques;
  for (const auto& e : banc.journal.elements)
    if (e.genre == GenreTrace::Image && (e.libelle == "ok" || e.libelle == "fleche"))
      marques.emplace_back(e.libelle, e.couleur);
  const std::uint32_t succes = rgba32(palette_claire()[Succes]), accent = rgba32(palette_claire()[TexteAccent]);
  EXPECT_EQ(marques, (decltype(marques){{"ok", succes}, {"ok", succes}, {"ok", succes}, {"fleche", accent}}));
  const TraceWidget* copie = banc.trouver("Copie");
  ASSERT_NE(copie, nullptr);
  EXPECT_TRUE(copie->gras);
  EXPECT_EQ(copie->couleur, accent);
  EXPECT_FALSE(banc.trouver("Destination")->gras);

  // Restore mode waiting for the old PC: first step current, then the numbers 2, 3 and 4.
  banc.app->affichage_progression.reset();
  banc.app->parcours = Parcours::Restauration;
  banc.app->ecran = Ecran::AttenteAncienPc;
  banc.trame();
  EXPECT_TRUE(banc.trouver("D'où viennent les données")->gras);
  for (const char* n : {"2", "3", "4"}) EXPECT_NE(banc.trouver(n, GenreTrace::Texte), nullptr) << n;
  // The current first step carries no "1"; only the later steps show their numbers.
  EXPECT_EQ(banc.trouver("1", GenreTrace::Texte), nullptr);
}

TEST(Application, RetourAccueilRefuseTantQuUnTravailEstSuivi) {
  Environnement env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Migration;
  // A copy of the shared flag is taken so that it can still be read once the app drops or replaces
  // its own.
  auto arret_mesure = app.arret_mesure;
  travail_en_cours(app);
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Navigation));
  EXPECT_EQ(app.ecran, Ecran::Progression);
  EXPECT_FALSE(arret_mesure->load());
  // revenir_accueil refuses too, not only the side bar click.
  EXPECT_FALSE(revenir_accueil(app));

  // Once no job is followed: a held reception is stopped and dropped, the measuring is stopped.
  app.affichage_progression.reset();
  app.ecran = Ecran::AttenteAncienPc;
  // The test keeps its own handle on the reception's stop flag, to see it set after the reception
  // is dropped.
  auto arret_reception = std::make_shared<std::atomic<bool>>(false);
  app.reception = ReceptionReseau{};
  app.reception->arret = arret_reception;
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Accueil", GenreTrace::Navigation));
  EXPECT_EQ(app.ecran, Ecran::Accueil);
  EXPECT_TRUE(arret_reception->load());
  EXPECT_FALSE(app.reception.has_value());
  EXPECT_TRUE(arret_mesure->load());
}

TEST(Application, BoutonDuThemeEcritInterfaceJson) {
  Environnement env;
  const fs::path fichier = env.d / "conf" / "KorvanetMigration" / "interface.json";
  // The unrelated "autre" key checks that rewriting the theme keeps the other entries.
  kvt_test::ecrire_fichier(fichier, R"({"autre": [1, 2], "theme": "auto"})");
  BancEssai banc;
  banc.trame();
  EXPECT_EQ(banc.app->theme, theme_auto);
  struct Cas {
    const char* bouton;
    std::uint8_t theme;
    std::uint8_t apparence;
    const char* valeur;
  };
  // Each click moves to the next theme: auto, then light, then dark, then auto again, with the
  // button's label naming the current one. Appearance 0 is the light palette and 1 the dark one.
  // With no system preference, auto gives 0. The file is rewritten pretty-printed with two-space
  // indents, in the same key order, with no final newline.
  const Cas cas[] = {{"Thème : automatique", theme_clair, 0, "clair"},
                     {"Thème : clair", theme_sombre, 1, "sombre"},
                     {"Thème : sombre", theme_auto, 0, "auto"}};
  for (const auto& c : cas) {
    ASSERT_TRUE(banc.cliquer(c.bouton, GenreTrace::Navigation)) << c.bouton;
    banc.trame();
    EXPECT_EQ(banc.app->theme, c.theme);
    EXPECT_EQ(banc.app->palette_appliquee, c.apparence);
    EXPECT_EQ(banc.app->palette, palette_apparence(c.apparence));
    EXPECT_EQ(kvt_test::lire_fichier(fichier),
              std::string("{\n  \"autre\": [\n    1,\n    2\n  ],\n  \"theme\": \"") + c.valeur + "\"\n}");
  }
}

TEST(Application, ThemeDeDepart) {
  Environnement env;
  // The inner block's bench is destroyed before KVT_THEME is set. The variable then wins over the
  // file's "sombre".
  kvt_test::ecrire_fichier(env.d / "conf" / "KorvanetMigration" / "interface.json", R"({"theme": "sombre"})");
  {
    BancEssai banc;
    banc.trame();
    EXPECT_EQ(banc.app->theme, theme_sombre);
    EXPECT_EQ(banc.app->palette, palette_sombre());
  }
  kvt_test::VariableTemporaire theme("KVT_THEME", "clair");
  BancEssai banc;
  banc.trame();
  EXPECT_EQ(banc.app->theme, theme_clair);
  EXPECT_EQ(banc.app->palette, palette_claire());
}

TEST(Application, BoiteAProposEtSesFermetures) {
  Environnement env;
  BancEssai banc;
  banc.trame();
  // An ASSERT inside this lambda returns from the lambda only, so a failure there lets the test go
  // on.
  auto ouvrir = [&] {
    ASSERT_TRUE(banc.cliquer("À propos", GenreTrace::Navigation));
    banc.trames(2);
    ASSERT_TRUE(std::holds_alternative<APropos>(banc.app->dialogue));
  };
  ouvrir();
  EXPECT_TRUE(banc.montre("Korvanet Migration"));
  EXPECT_TRUE(banc.montre("Version 3.0.0"));
  EXPECT_TRUE(banc.montre(description_a_propos));
  EXPECT_NE(banc.trouver("logo", GenreTrace::Image), nullptr);
  // The home screen under the modal takes no click: the first card, beside the modal.
  const TraceWidget* carte = banc.trouver("Ancien PC vers nouveau PC", GenreTrace::Carte);
  ASSERT_NE(carte, nullptr);
  // A point 10 px inside the card's lower-left corner: on the card, but clear of the modal.
  banc.cliquer_en(ImVec2(carte->min.x + 10, carte->max.y - 10));
  EXPECT_EQ(banc.app->ecran, Ecran::Accueil);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(banc.app->dialogue)) << "a click outside closes it";

  ouvrir();
  ASSERT_TRUE(banc.cliquer("Fermer", GenreTrace::Bouton));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(banc.app->dialogue));

  ouvrir();
  banc.appuyer_echap();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(banc.app->dialogue));
  banc.trame();
  EXPECT_FALSE(banc.montre("Nettoie l'ancien PC"));
  // The home screen answers again.
  ASSERT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte));
  EXPECT_EQ(banc.app->ecran, Ecran::Nettoyage);
}

TEST(Application, AvisEtQuestion) {
  Environnement env;
  BancEssai banc;
  // Only the start of the long text is checked. The braces and %s would change if the text went
  // through a format.
  const std::string long_message(300, 'x');
  banc.app->dialogue = Avis{"Nettoyage terminé : 0 o libérés. {} %s " + long_message};
  banc.trames(3);
  EXPECT_TRUE(banc.montre("Korvanet Migration"));
  EXPECT_TRUE(banc.montre("Nettoyage terminé : 0 o libérés. {} %s "));  // shown as it is, never a format
  const TraceWidget* ok = banc.trouver("OK", GenreTrace::Bouton);
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(banc.cliquer("OK", GenreTrace::Bouton));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(banc.app->dialogue));

  // A question: the first button rightmost, then the second, then "Annuler"; the second runs its own action.
  Dialogue d;
  d.titre = "Programmes ouverts";
  d.message = "Firefox est ouvert.";
  d.bouton = "Les fermer et continuer";
  d.action = action_fermer_et_capturer;
  d.bouton_secondaire = "Arrêter";
  d.action_secondaire = action_arreter_et_quitter;
  banc.app->dialogue = d;
  banc.trames(3);
  const TraceWidget* premier = banc.trouver("Les fermer et continuer", GenreTrace::Bouton);
  const TraceWidget* second = banc.trouver("Arrêter", GenreTrace::Bouton);
  const TraceWidget* annuler = banc.trouver("Annuler", GenreTrace::Bouton);
  ASSERT_TRUE(premier && second && annuler);
  // The buttons are laid out right to left: first, then second, then "Annuler".
  EXPECT_GT(premier->min.x, second->max.x);
  EXPECT_GT(second->min.x, annuler->max.x);
  ASSERT_TRUE(banc.cliquer("Annuler", GenreTrace::Bouton));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(banc.app->dialogue));
  EXPECT_FALSE(banc.app->fermeture_confirmee) << "Annuler runs no action";

  banc.app->dialogue = d;
  banc.trames(3);
  ASSERT_TRUE(banc.cliquer("Arrêter", GenreTrace::Bouton));
  // action_arreter_et_quitter is the action that sets fermeture_confirmee.
  EXPECT_TRUE(banc.app->fermeture_confirmee);
}

// A widget under a modal gets no click: the test seam says so rather than lose the click (or hand it to the
// modal's backdrop), whether the modal is a notice or a dialog waiting for another program.
TEST(Application, PasDeClicSousUneModale) {
  Environnement env;
  struct Cas {
    const char* nom;
    std::function<void(AppMigration&)> ouvrir;
    std::function<bool(const AppMigration&)> ouverte;
  };
  // Two kinds of modal: a plain notice, and a path dialog waiting for an answer.
  const Cas cas[] = {
      {"notice", [](AppMigration& a) { a.dialogue = Avis{"Un message."}; },
       [](const AppMigration& a) { return std::holds_alternative<Avis>(a.dialogue); }},
      {"dialogue en cours",
       [](AppMigration& a) {
         CheminEnAttente attente;
         attente.demande.titre = "Dossier";
         // The shared answer is never filled, so the dialog stays pending for the whole case.
         attente.reponse = std::make_shared<Partage<std::optional<ReponseChemin>>>();  // never answered
         a.dialogue_chemin = std::move(attente);
       },
       [](const AppMigration& a) { return a.dialogue_chemin.has_value(); }},
  };
  for (const auto& c : cas) {
    BancEssai banc;
    banc.trame();
    c.ouvrir(*banc.app);
    banc.trames(2);
    // The bench's click reports false when the widget lies under a modal.
    EXPECT_FALSE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte)) << c.nom;
    banc.trames(2);
    EXPECT_EQ(banc.app->ecran, Ecran::Accueil) << c.nom;
    EXPECT_TRUE(c.ouverte(*banc.app)) << c.nom << ": the modal stays";
    // With both modals cleared, the same click must work again, proving that the modal alone
    // blocked it.
    banc.app->dialogue = std::monostate{};
    banc.app->dialogue_chemin.reset();
    banc.trames(2);
    EXPECT_TRUE(banc.cliquer("Ancien PC vers nouveau PC", GenreTrace::Carte)) << c.nom;
    EXPECT_EQ(banc.app->ecran, Ecran::Nettoyage) << c.nom;
  }
}

TEST(Application, FermetureSansTravailEffaceLesMotsDePasse) {
  Environnement env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  fs::create_directories(env.d / "prive");
  kvt_test::ecrire_fichier(env.d / "prive" / "Mots de passe Chrome.csv", "name,url,username,password\n");
  BilanRestauration bilan;
  bilan.mots_de_passe.push_back({"chrome", env.d / "prive" / "Mots de passe Chrome.csv"});
  // in_place_index<0> selects the alternative holding the report and its per-program results,
  // which get<0>(...).first reads back.
  app.bilan_restauration = IssueRestauration(std::in_place_index<0>, std::move(bilan), std::vector<ResultatLogiciel>{});
  app.reception = ReceptionReseau{};
  app.reception->arret = std::make_shared<std::atomic<bool>>(false);
  auto arret = app.reception->arret;
  banc.trame();
  // The frame's context carries a close request. With no followed job, the window may close at
  // once; the password file and its emptied folder are removed, the list is cleared, and the
  // reception is stopped.
  ContexteTrame& t = banc.trame([](ContexteTrame& t) { t.fermeture_demandee = true; });
  EXPECT_FALSE(t.garder_ouverte);
  EXPECT_FALSE(fs::exists(env.d / "prive")) << "file erased, then its empty folder";
  EXPECT_TRUE(std::get<0>(*app.bilan_restauration).first.mots_de_passe.empty());
  EXPECT_TRUE(arret->load());
}

TEST(Application, FermeturePendantUnTravail) {
  Environnement env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  auto p = travail_en_cours(app);
  // A pending notice, which the close question must replace.
  app.dialogue = Avis{"autre"};
  banc.trame();
  auto demander = [&] { return banc.trame([](ContexteTrame& t) { t.fermeture_demandee = true; }); };

  // The question replaces the pending notice; Annuler, Escape and a click outside leave the job running.
  for (int fermeture = 0; fermeture < 3; ++fermeture) {
    ContexteTrame t = demander();
    EXPECT_TRUE(t.garder_ouverte);
    ASSERT_TRUE(std::holds_alternative<Dialogue>(app.dialogue));
    EXPECT_EQ(std::get<Dialogue>(app.dialogue).titre, "Un transfert est en cours");
    banc.trames(2);
    EXPECT_TRUE(banc.montre("L'arrêter et quitter ? Une copie vers un dossier pourra reprendre là où elle s'est "
                            "arrêtée."));
    // The question's two buttons, over the progress screen's own "Annuler".
    EXPECT_EQ(nombre(banc, GenreTrace::Bouton), 3u);
    if (fermeture == 0) {
      const TraceWidget* annuler = nullptr;
      for (const auto& e : banc.journal.elements)
        if (e.genre == GenreTrace::Bouton && e.libelle == "Annuler") annuler = &e;  // the modal's, drawn last
      ASSERT_NE(annuler, nullptr);
      banc.cliquer_en(annuler->centre());
    }
    if (fermeture == 1) banc.appuyer_echap();
    if (fermeture == 2) banc.cliquer_en(ImVec2(5, 795));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(app.dialogue)) << fermeture;
    EXPECT_FALSE(p->annuler.load());
  }

  // "Arrêter et quitter": the job is asked to stop; the window waits for it, then closes.
  demander();
  banc.trames(2);
  ASSERT_TRUE(banc.cliquer("Arrêter et quitter", GenreTrace::Bouton));
  // The job is asked to stop and the close is confirmed, yet the window stays open while the job
  // runs, redrawing every 0.1 s.
  EXPECT_TRUE(p->annuler.load());
  EXPECT_TRUE(app.fermeture_confirmee);
  EXPECT_FALSE(banc.derniere.fermer);
  banc.trames(2);
  EXPECT_FALSE(banc.derniere.fermer);
  EXPECT_TRUE(banc.montre("Arrêt en cours…"));
  EXPECT_EQ(banc.derniere.redessiner_dans, 0.1);
  // A further close request is let through.
  EXPECT_FALSE(demander().garder_ouverte);
  // Once the job reports its end, the next frame closes the window.
  terminer_progression(*p, std::string("Transfert annulé."));
  EXPECT_TRUE(banc.trame().fermer);
}

TEST(Application, ArretBorneDansLeTemps) {
  Environnement env;
  BancEssai banc;
  AppMigration& app = *banc.app;
  auto p = travail_en_cours(app);
  banc.trame();
  ContexteTrame t;
  const auto avant = std::chrono::steady_clock::now();
  // The call is made directly with a fresh context. It must not close yet, but must set a deadline
  // 10 s ahead, bounded by the clock readings on either side of the call.
  arreter_et_quitter(app, t);
  const auto apres = std::chrono::steady_clock::now();
  EXPECT_FALSE(t.fermer);
  ASSERT_TRUE(app.arret_avant.has_value());
  // Ten seconds after the request.
  EXPECT_GE(*app.arret_avant, avant + std::chrono::seconds(10));
  EXPECT_LE(*app.arret_avant, apres + std::chrono::seconds(10));
  // Moving the deadline into the past makes the next frame close even though the job never ended.
  app.arret_avant = std::chrono::steady_clock::now() - std::chrono::milliseconds(1);
  EXPECT_TRUE(banc.trame().fermer) << "the job never ended: closed after the delay";
  EXPECT_FALSE(p->termine.load());
}

TEST(Application, ModeCaptureEcran) {
  Environnement env;
  const fs::path png = env.d / "ecran.png";
  kvt_test::VariableTemporaire capture("KVT_CAPTURE", png.string());
  // With these settings, frames 0 to 44 request no capture and redraw every 0.03 s. The About box
  // is open from frame 40, since the variable only needs to be set, even empty, and frame 45 asks
  // for the capture.
  kvt_test::VariableTemporaire image("KVT_CAPTURE_IMAGE", "+45");
  kvt_test::VariableTemporaire apropos("KVT_CAPTURE_APROPOS", "");
  BancEssai banc;
  for (int i = 0; i < 45; ++i) {
    ContexteTrame& t = banc.trame();
    EXPECT_FALSE(t.demander_capture) << i;
    EXPECT_EQ(t.redessiner_dans, 0.03);
    EXPECT_EQ(std::holds_alternative<APropos>(banc.app->dialogue), i >= 40) << i;
  }
  EXPECT_TRUE(banc.trame().demander_capture);  // frame 45
  EXPECT_FALSE(fs::exists(png));
  // The shell hands the pixels over with a later frame (premultiplied): written, then the window closes.
  ContexteTrame& t = banc.trame([](ContexteTrame& t) { t.capture = ImageRgba{2, 1, {10, 20, 30, 128, 1, 2, 3, 255}}; });
  EXPECT_TRUE(t.fermer);
  EXPECT_TRUE(banc.app->fermeture_confirmee);
  auto relue = decoder_png(std::span<const unsigned char>(
      reinterpret_cast<const unsigned char*>(kvt_test::lire_fichier(png).data()), fs::file_size(png)));
  ASSERT_TRUE(relue.has_value());
  EXPECT_EQ(relue->pixels, (std::vector<unsigned char>{20, 40, 60, 128, 1, 2, 3, 255}));
}

TEST(Application, DelaiDeRedessin) {
  // No Environnement is needed because delai_redessin depends on the app's state alone. An empty
  // result means no timed redraw.
  AppMigration app;
  struct Cas {
    Ecran ecran;
    bool travail;
    std::optional<double> delai;
  };
  const Cas cas[] = {
      {Ecran::Accueil, false, std::nullopt},        {Ecran::Nettoyage, false, 0.25},
      {Ecran::ChoixElements, false, 0.25},          {Ecran::Destination, false, 0.25},
      {Ecran::Progression, true, 0.25},             {Ecran::FinCapture, false, std::nullopt},
      {Ecran::SourceRestauration, false, std::nullopt}, {Ecran::AttenteAncienPc, false, 0.25},
      {Ecran::ChoixRestauration, false, 0.25},      {Ecran::RapportRestauration, false, std::nullopt},
      {Ecran::Accueil, true, 0.25},
  };
  for (const auto& c : cas) {
    app.ecran = c.ecran;
    app.affichage_progression.reset();
    // The job is reset on every case, so only the cases marked `travail` have one. Any followed
    // job gives 0.25 s, even on the home screen.
    if (c.travail) app.affichage_progression = AffichageProgression{};
    EXPECT_EQ(delai_redessin(app), c.delai) << int(c.ecran);
  }
}

TEST(Application, ChangementVisibleDemandeDesTrames) {
  Environnement env;
  BancEssai banc;
  banc.trame();
  // etat_change reports changes made during a frame: the first palette, or a modal closed by a
  // click. A change made between frames does not count.
  EXPECT_TRUE(banc.derniere.etat_change) << "the first frame applies the palette";
  banc.trame();
  EXPECT_FALSE(banc.derniere.etat_change);
  banc.app->dialogue = APropos{};
  banc.trame();
  EXPECT_FALSE(banc.derniere.etat_change) << "set before the frame: nothing changed during it";
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Fermer", GenreTrace::Bouton));
  // The release frame closed the modal.
  EXPECT_TRUE(banc.derniere.etat_change);
}

TEST(Application, CartesALaTailleMinimale) {
  Environnement env;
  // From the default size down to 700 px wide, each card keeps at least 200 by 300 px, all share
  // the same bottom, none overlaps, and each button stays inside its card.
  for (ImVec2 taille : {ImVec2(1240, 800), ImVec2(1000, 640), ImVec2(700, 640)}) {
    BancEssai banc(taille);
    banc.trames(2);
    std::vector<const TraceWidget*> cartes, boutons;
    for (const auto& e : banc.journal.elements) {
      if (e.genre == GenreTrace::Carte) cartes.push_back(&e);
      if (e.genre == GenreTrace::Bouton && e.libelle == "Commencer") boutons.push_back(&e);
    }
    ASSERT_EQ(cartes.size(), 3u);
    ASSERT_EQ(boutons.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_GE(cartes[i]->max.x - cartes[i]->min.x, 200.0f) << taille.x;
      EXPECT_GE(cartes[i]->max.y - cartes[i]->min.y, 300.0f) << taille.x;
      EXPECT_FLOAT_EQ(cartes[i]->max.y, cartes[0]->max.y) << "even cards";
      // The button lies inside its card, clear of its border.
      EXPECT_GT(boutons[i]->min.x, cartes[i]->min.x) << taille.x;
      EXPECT_LT(boutons[i]->max.y, cartes[i]->max.y - 10) << taille.x;
      if (i > 0) {
        EXPECT_GT(cartes[i]->min.x, cartes[i - 1]->max.x) << "no overlap";
      }
    }
  }
}

TEST(Application, DefilementDuPanneauCentral) {
  Environnement env;
  // A window too low for the home screen: the tips go below its edge until the panel is scrolled.
  BancEssai banc(ImVec2(1000, 380));
  banc.trames(2);
  const TraceWidget* conseils = banc.trouver("Conseils");
  ASSERT_NE(conseils, nullptr);
  EXPECT_FALSE(conseils->visible);
  banc.faire_defiler(ImVec2(600, 200), -10);
  banc.trames(2);
  conseils = banc.trouver("Conseils");
  ASSERT_NE(conseils, nullptr);
  EXPECT_TRUE(conseils->visible);
  EXPECT_LT(conseils->max.y, 380);
}
