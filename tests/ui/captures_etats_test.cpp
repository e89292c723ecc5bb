// Screens in states that only a worker or a technician's action brings, drawn by the program's own update in
// a real window under a virtual X server, in both themes: the progress screen while cancelling, the box
// shown while programs are being closed, the restore result with elements not restored or with nothing
// restored, the end of a capture with files not copied, the typed path refused. A few pixels of each picture
// are checked against the palette.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "image_essai.h"
#include "support/support.h"
#include "ui/actions.h"
#include "ui/app_migration.h"
#include "ui/application.h"
#include "ui/fenetre_app.h"
#include "ui/image.h"
#include "ui/mode_capture.h"
#include "ui/theme.h"

namespace fs = std::filesystem;

namespace {

using kvt_test::Image;
using kvt_test::lire_image;

struct Etat {
  std::string nom;
  std::function<void(AppMigration&)> preparer;
};

// Puts the state back to a plain screen before the next one is prepared.
void remettre(AppMigration& app) {
  app.parcours = Parcours::Migration;
  app.dialogue = std::monostate{};
  app.dialogue_chemin.reset();
  app.fermeture_programmes.reset();
  app.affichage_progression.reset();
  app.bilan_restauration.reset();
  app.issue_capture.reset();
  app.dossier_capture.reset();
}

ProgressionPartagee progression_annulee() {
  auto p = std::make_shared<Progression>();
  p->total = 4'000'000'000;
  p->fait = 1'250'000'000;
  fixer_texte_partage(*p, "Fichiers — Documents");
  fixer_statut_partage(*p, "fichiers/Documents/Factures/2026 — janvier.pdf");
  p->annuler = true;
  return p;
}

IssueRestauration resultat(std::size_t elements, std::size_t non_restaures, std::size_t incomplets) {
  BilanRestauration b;
  b.faits = {{"Fichiers — Documents", "0 fichier(s) copié(s) dans ~/Documents"},
             {"Fichiers — Images", "12 fichier(s) copié(s) dans ~/Images"}};
  b.journal = {"/home/client/Documents : Permission non accordée (os error 13)"};
  b.elements = elements;
  b.elements_non_restaures = non_restaures;
  b.elements_incomplets = incomplets;
  b.premier_echec = b.journal.front();
  return IssueRestauration(std::in_place_index<0>, std::move(b), std::vector<ResultatLogiciel>{});
}

// A capture that ended with files not copied and damaged on the way: the card's list of both.
BilanCapture capture_avec_erreurs() {
  BilanCapture b;
  ManElement documents;
  documents.id = "fichiers.Documents";
  documents.nom = "Documents";
  documents.fichiers = 1'204;
  documents.taille = 3'400'000'000;
  b.manifeste.elements = {documents};
  for (int i = 0; i < 6; ++i)
    b.manifeste.erreurs.push_back(fmt::format(
        "C:\\Users\\Marie\\Documents\\Factures 2026\\Fournisseurs et prestataires de service\\facture-{:03}.pdf : "
        "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus.",
        i));
  b.abimes = {"fichiers/Documents/Photos de famille/été 2025/IMG_0042.jpg"};
  return b;
}

std::vector<Etat> etats(std::uint8_t theme) {
  auto avec = [theme](std::function<void(AppMigration&)> f) {
    return [theme, f](AppMigration& app) {
      remettre(app);
      app.theme = theme;
      f(app);
    };
  };
  return {
      {"annulation", avec([](AppMigration& app) {
         ouvrir_progression(app, progression_annulee(), "Capture en cours", "Vers : /media/usb/Migration",
                            GenreTache::Capture);
       })},
      {"fermeture-programmes", avec([](AppMigration& app) {
         app.ecran = Ecran::Destination;
         app.fermeture_programmes = FermetureProgrammes{
             {"outlook.exe", "winword.exe"}, std::make_shared<std::atomic<bool>>(false), SuiteFermeture::Capture};
       })},
      {"restauration-partielle", avec([](AppMigration& app) {
         app.parcours = Parcours::Restauration;
         app.bilan_restauration = resultat(8, 1, 0);
         app.ecran = Ecran::RapportRestauration;
       })},
      {"restauration-sans-rien", avec([](AppMigration& app) {
         app.parcours = Parcours::Restauration;
         app.bilan_restauration = resultat(2, 2, 0);
         app.ecran = Ecran::RapportRestauration;
       })},
      {"fin-capture-erreurs", avec([](AppMigration& app) {
         app.ecran = Ecran::FinCapture;
         app.texte_destination = "/media/usb/Migration_Marie_2026-12-16";
         app.dossier_capture = "/media/usb/Migration_Marie_2026-12-16";
         app.issue_capture = IssueCapture(capture_avec_erreurs());
       })},
      {"chemin-refuse", avec([](AppMigration& app) {
         app.ecran = Ecran::Destination;
         CheminEnAttente attente;
         attente.demande.titre = "Dossier où enregistrer la migration";
         attente.saisie = true;
         attente.texte = "/media/usb/Sauvegardes";
         attente.refus = "Ce dossier n'existe pas : /media/usb/Sauvegardes";
         attente.rendre_clavier = true;
         attente.reponse = std::make_shared<Partage<std::optional<ReponseChemin>>>();
         app.dialogue_chemin = std::move(attente);
       })},
  };
}

// Draws each state for a few frames, then writes the window's picture into `dossier` as "{name}.png".
struct AppEtats : ApplicationFenetre {
  std::unique_ptr<AppMigration> app;
  std::vector<Etat> liste;
  fs::path dossier;
  std::size_t courant = 0;
  std::uint64_t debut = 0;
  bool demandee = false;

  void mise_a_jour(ContexteTrame& t) override {
    if (t.capture) {
      depremultiplier(t.capture->pixels);
      (void)ecrire_capture(dossier / (liste[courant].nom + ".png"), *t.capture);
      ++courant;
      demandee = false;
      debut = t.numero;
      if (courant == liste.size()) {
        app->fermeture_confirmee = true;
        t.fermer = true;
        return;
      }
    }
    if (t.numero == debut) liste[courant].preparer(*app);
    app->mise_a_jour(t);
    t.afficher = true;
    t.redessiner_dans = 0.01;
    if (!demandee && t.numero >= debut + 6) {
      t.demander_capture = true;
      demandee = true;
    }
  }
  std::array<float, 4> couleur_fond() const override { return app->couleur_fond(); }
};

// Whether some pixel of the rectangle is the colour (each channel within 12).
bool couleur_dans(const Image& im, Couleur c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1 && y < im.hauteur; ++y)
    for (int x = x0; x < x1 && x < im.largeur; ++x) {
      const Couleur v = im.a(x, y);
      if (std::abs(int(v.r) - c.r) < 12 && std::abs(int(v.g) - c.g) < 12 && std::abs(int(v.b) - c.b) < 12) return true;
    }
  return false;
}

}  // namespace

// One test per theme: each opens its own window under its own virtual X server.
class CapturesEtats : public testing::TestWithParam<const char*> {};

TEST_P(CapturesEtats, EcransTouches) {
  const std::string nom = GetParam();
  const auto theme = nom == "clair" ? theme_clair : theme_sombre;
  kvt_test::DossierTemporaire d;
  kvt_test::VariableTemporaire xdg("XDG_CONFIG_HOME", (d / "conf").string());
  kvt_test::VariableTemporaire capture("KVT_CAPTURE", std::nullopt);
  kvt_test::VariableTemporaire page("KVT_CAPTURE_PAGE", std::nullopt);
  kvt_test::VariableTemporaire automatique("KVT_AUTO", std::nullopt);
  kvt_test::VariableTemporaire apropos("KVT_CAPTURE_APROPOS", std::nullopt);
  kvt_test::VariableTemporaire theme_env("KVT_THEME", std::nullopt);
  if (!kvt_test::dans_xvfb()) {
    kvt_test::VariableTemporaire dossier("KVT_ESSAI_DOSSIER_CAPTURES", d.chemin.string());
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_EQ(kvt_test::relancer_sous_xvfb(std::string(info->test_suite_name()) + "." + info->name()), 0);
    const Palette& p = nom == "clair" ? palette_claire() : palette_sombre();
    std::vector<Image> images;
    for (const auto& e : etats(theme)) {
      const fs::path png = d / (e.nom + "-" + nom + ".png");
      kvt_test::garder_capture(png);
      images.push_back(lire_image(png));
      ASSERT_EQ(images.back().largeur, 1240) << png;
    }
    // The banner of a restore with elements not restored, and the failure view's title: warning colour.
    EXPECT_TRUE(couleur_dans(images[2], p[Avertissement], 280, 20, 700, 110)) << nom;
    EXPECT_FALSE(couleur_dans(images[2], p[Succes], 280, 20, 700, 110)) << nom;
    EXPECT_TRUE(couleur_dans(images[3], p[Avertissement], 280, 20, 700, 80)) << nom;
    // The end of a capture with files not copied: their card, filled to the content's right edge, and its
    // heading in the warning colour.
    EXPECT_TRUE(couleur_dans(images[4], p[FondAvertissement], 1190, 250, 1200, 300)) << nom;
    EXPECT_TRUE(couleur_dans(images[4], p[Avertissement], 290, 200, 600, 225)) << nom;
    return;
  }
  const fs::path sortie = std::getenv("KVT_ESSAI_DOSSIER_CAPTURES");
  OptionsFenetre o;
  o.titre = "Korvanet Migration";
  o.id_application = "korvanet-migration";
  std::vector<Etat> liste = etats(theme);
  for (auto& e : liste) e.nom += "-" + nom;
  auto r = lancer_fenetre("Korvanet Migration", o, [&](ContexteCreation& contexte) {
    auto a = std::make_unique<AppEtats>();
    a->app = creer_app_migration(contexte);
    a->liste = liste;
    a->dossier = sortie;
    return a;
  });
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
}

INSTANTIATE_TEST_SUITE_P(Theme, CapturesEtats, testing::Values("clair", "sombre"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
