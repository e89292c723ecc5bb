// The restore choice drawn headless through the test seam, from the start page "restaurer" on a small
// migration folder: the plan of the Linux packages (fake package tools), the elements and their ticks, the
// identity band, the protection code's check and the "Restaurer" button.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "commun/texte.h"
#include "paquets_linux/plan.h"
#include "ui/ecrans/choix_restauration.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/palette.h"
#include "outils_restauration.h"

namespace fs = std::filesystem;
using kvt_test::EnvironnementRestauration;
using kvt_test::trames_jusqu_a;

extern char** environ;

namespace {

struct Depart {
  EnvironnementRestauration env;
  kvt_test::MigrationEssai m;
  std::optional<kvt_test::VariableTemporaire> page, paquet;
  explicit Depart(bool ecrire = true) {
    kvt_test::remplir_migration(m);
    if (ecrire) m.ecrire();
    page.emplace("KVT_CAPTURE_PAGE", "restaurer");
    paquet.emplace("KVT_PAQUET", m.dossier.chemin.string());
  }
};

// Frames until the Linux plan is in the state; the plan job has then stopped running package tools.
void attendre_plan(BancEssai& banc) {
  ASSERT_TRUE(trames_jusqu_a(banc, [&] { return banc.app->plan_reinstallation.has_value(); }));
  banc.trames(2);
}

std::vector<bool> coches_cases(const BancEssai& banc, const std::vector<std::string>& libelles) {
  std::vector<bool> r;
  for (const auto& l : libelles) {
    const TraceWidget* t = banc.trouver(l, GenreTrace::Case);
    r.push_back(t && t->coche);
  }
  return r;
}

// An icon of the central panel (the side bar marks its done steps with "ok" too).
const TraceWidget* image_centrale(const BancEssai& banc, std::string_view nom) {
  for (const auto& e : banc.journal.elements)
    if (e.genre == GenreTrace::Image && e.libelle == nom && e.min.x > 260) return &e;
  return nullptr;
}

// The protection code's field: the field under its caption.
const TraceWidget* champ_code(const BancEssai& banc) {
  const TraceWidget* legende = banc.trouver("Code de protection");
  if (!legende) return nullptr;
  for (const auto& e : banc.journal.elements)
    if (e.genre == GenreTrace::Champ && e.min.y > legende->min.y && e.min.x >= legende->min.x - 1 &&
        e.min.x < legende->max.x)
      return &e;
  return nullptr;
}

}  // namespace

TEST(ChoixRestauration, PlanEtElementsDepuisLaPageDeDepart) {
  Depart d;
  BancEssai banc;
  banc.trame();
  AppMigration& app = *banc.app;
  ASSERT_EQ(app.ecran, Ecran::ChoixRestauration);
  EXPECT_EQ(app.parcours, Parcours::Restauration);
  // While the plan is built: the spinner's line, and "Restaurer" disabled.
  if (!app.plan_reinstallation) {
    EXPECT_TRUE(banc.montre("LOGICIELS LINUX — AVANT LES DONNÉES"));
    EXPECT_TRUE(banc.montre("Recherche des équivalents Linux et vérification des dépôts…"));
    ASSERT_NE(banc.trouver("Restaurer", GenreTrace::Bouton), nullptr);
    EXPECT_FALSE(banc.trouver("Restaurer", GenreTrace::Bouton)->actif);
  }
  attendre_plan(banc);
  EXPECT_TRUE(banc.trouver("Restaurer", GenreTrace::Bouton)->actif);

  EXPECT_TRUE(banc.montre("Choisir quoi restaurer"));
  EXPECT_TRUE(banc.montre("Migration de « Client » sur VIEUX-PC, du 2026-12-01 10:00"));
  // Identity band: the home, read-only; the manifest's customer and technician; the code column.
  EXPECT_TRUE(banc.montre("Restaurer dans"));
  EXPECT_TRUE(banc.montre((d.env.d / "maison").string()));
  EXPECT_NE(banc.trouver("Client Essai", GenreTrace::Champ), nullptr);
  EXPECT_NE(banc.trouver("Tech Essai", GenreTrace::Champ), nullptr);
  EXPECT_TRUE(banc.montre("No de bon"));
  EXPECT_TRUE(banc.montre("Code de protection"));
  // The plan: VLC from the distribution, Spotify from Flathub, GIMP already there, Teams in a browser.
  const std::string distribution = majuscules(detecter_distribution().nom);
  EXPECT_TRUE(banc.montre("LOGICIELS POUR " + distribution + " — AVANT LES DONNÉES"));
  ASSERT_NE(banc.trouver("VLC", GenreTrace::Case), nullptr);
  EXPECT_TRUE(banc.trouver("VLC", GenreTrace::Case)->coche);
  EXPECT_TRUE(banc.montre("paquet vlc — pour VLC media player"));
  EXPECT_TRUE(banc.montre("Flatpak — pour Spotify"));
  EXPECT_TRUE(banc.montre("Une seule demande du mot de passe administrateur pour tous les paquets."));
  EXPECT_TRUE(banc.montre("Déjà installés : GIMP"));
  EXPECT_TRUE(banc.montre("Version navigateur : Teams sur navigateur"));
  EXPECT_FALSE(banc.montre("LOGICIELS À RÉINSTALLER (WINGET)"));
  // Elements in manifest order under their upper-case headings.
  std::vector<std::string> textes = banc.textes();
  auto position = [&](const std::string& t) { return std::find(textes.begin(), textes.end(), t) - textes.begin(); };
  EXPECT_LT(position("FICHIERS"), position("NAVIGATEURS"));
  EXPECT_LT(position("NAVIGATEURS"), position("RÉGLAGES DES LOGICIELS (APPDATA)"));
  EXPECT_LT(position("RÉGLAGES DES LOGICIELS (APPDATA)"), position("RÉGLAGES WINDOWS"));
  EXPECT_LT(position("RÉGLAGES WINDOWS"), std::ptrdiff_t(textes.size()));
  EXPECT_EQ(coches_cases(banc, {"Documents", "Firefox — profil", "Zoom", "Réseaux Wi-Fi"}),
            (std::vector<bool>{true, true, false, true}));
  EXPECT_FALSE(banc.trouver("Zoom", GenreTrace::Case)->actif) << "Windows-only element disabled on Linux";
  EXPECT_TRUE(banc.montre("2,0 Ko"));
  EXPECT_TRUE(banc.montre("Profil complet repris (marque-pages, mots de passe, extensions)."));
  EXPECT_TRUE(banc.montre("Propre à Windows : pas d'équivalent sous Linux."));
  EXPECT_TRUE(banc.montre("Ajoutés à NetworkManager (mot de passe compris)."));
  EXPECT_FALSE(banc.montre("Réglages de Zoom")) << "the manifest's notes are the Windows ones";
  EXPECT_TRUE(banc.montre("MOTS DE PASSE DES SITES"));
  EXPECT_TRUE(banc.montre("   1 navigateur(s) : déchiffrés à la fin pour l'import (code de protection requis)."));
  EXPECT_TRUE(banc.montre("Les fichiers identiques déjà présents sont sautés ; les versions différentes sont gardées "
                          "toutes les deux."));
  EXPECT_EQ(banc.derniere.redessiner_dans, 0.25);
  // The tools asked: the installed and available checks, never an install.
  for (const auto& appel : d.env.faux.appels()) {
    EXPECT_EQ(appel.find("install|"), std::string::npos) << appel;
    EXPECT_EQ(appel.find("pkexec"), std::string::npos) << appel;
  }
}

TEST(ChoixRestauration, SansLogicielsRienNEstCoche) {
  Depart d;
  kvt_test::VariableTemporaire sans("KVT_SANS_LOGICIELS", "");
  BancEssai banc;
  attendre_plan(banc);
  const AppMigration& app = *banc.app;
  ASSERT_FALSE(app.coches_paquets_linux.empty());
  ASSERT_FALSE(app.coches_flatpak.empty());
  for (bool c : app.coches_paquets_linux) EXPECT_FALSE(c);
  for (bool c : app.coches_flatpak) EXPECT_FALSE(c);
  EXPECT_FALSE(banc.trouver("VLC", GenreTrace::Case)->coche);
  EXPECT_TRUE(banc.trouver("Documents", GenreTrace::Case)->coche) << "the elements stay ticked";
}

TEST(ChoixRestauration, DossierSansManifesteSurLAccueil) {
  Depart d(false);
  BancEssai banc;
  banc.trames(3);
  EXPECT_EQ(banc.app->ecran, Ecran::Accueil);
  ASSERT_TRUE(std::holds_alternative<Avis>(banc.app->dialogue));
  EXPECT_EQ(std::get<Avis>(banc.app->dialogue).message,
            "Ce dossier ne contient pas de migration complète (manifest.json absent).");
  EXPECT_TRUE(banc.montre("Ce dossier ne contient pas de migration complète (manifest.json absent)."));
  EXPECT_TRUE(banc.montre("Que veux-tu faire sur cet ordinateur ?"));
}

TEST(ChoixRestauration, ToutRienEtCoches) {
  Depart d;
  BancEssai banc;
  attendre_plan(banc);
  AppMigration& app = *banc.app;
  // "tout / rien" of the first heading: a full category is emptied, then filled again.
  ASSERT_TRUE(banc.cliquer("tout / rien", GenreTrace::Bouton));
  EXPECT_FALSE(app.coches_restauration[0]);
  banc.trame();
  EXPECT_FALSE(banc.trouver("Documents", GenreTrace::Case)->coche);
  ASSERT_TRUE(banc.cliquer("tout / rien", GenreTrace::Bouton));
  EXPECT_TRUE(app.coches_restauration[0]);
  // The Windows-only element cannot be ticked.
  ASSERT_FALSE(banc.cliquer("Zoom", GenreTrace::Case));
  const TraceWidget* zoom = banc.trouver("Zoom", GenreTrace::Case);
  banc.cliquer_en(zoom->centre());
  EXPECT_FALSE(app.coches_restauration[2]);
  // A package tick follows its box.
  ASSERT_TRUE(banc.cliquer("VLC", GenreTrace::Case));
  EXPECT_FALSE(app.coches_paquets_linux.at(0));
}

TEST(ChoixRestauration, RienDeCocheRefuse) {
  Depart d;
  kvt_test::VariableTemporaire sans("KVT_SANS_LOGICIELS", "");
  BancEssai banc;
  attendre_plan(banc);
  AppMigration& app = *banc.app;
  std::fill(app.coches_restauration.begin(), app.coches_restauration.end(), false);
  app.coches_restauration[2] = true;  // Windows-only: does not count on Linux
  banc.trame();
  ASSERT_TRUE(banc.cliquer("Restaurer", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<Avis>(app.dialogue));
  EXPECT_EQ(std::get<Avis>(app.dialogue).message, "Coche au moins un élément.");
  EXPECT_EQ(app.ecran, Ecran::ChoixRestauration);
  EXPECT_FALSE(app.affichage_progression.has_value());
}

TEST(ChoixRestauration, FirefoxOuvertSousLinux) {
  Depart d;
  // A running program whose executable is named as Debian names Firefox.
  const fs::path faux_firefox = d.env.d / "firefox-esr";
  fs::copy_file("/bin/sleep", faux_firefox);
  pid_t pid = 0;
  const std::string chemin = faux_firefox.string();
  char* argv[] = {const_cast<char*>(chemin.c_str()), const_cast<char*>("60"), nullptr};
  ASSERT_EQ(posix_spawn(&pid, chemin.c_str(), nullptr, nullptr, argv, environ), 0);
  BancEssai banc;
  attendre_plan(banc);
  AppMigration& app = *banc.app;
  // Chrome's passwords alone: no browser to close.
  ASSERT_TRUE(banc.cliquer("Restaurer", GenreTrace::Bouton));
  ASSERT_TRUE(std::holds_alternative<Avis>(app.dialogue));
  EXPECT_EQ(std::get<Avis>(app.dialogue).message,
            "Fermer d'abord : firefox.\n\nLeur profil va être remplacé par celui de l'ancien PC (l'actuel est gardé "
            "à côté).");
  EXPECT_FALSE(app.affichage_progression.has_value()) << "nothing starts";
  banc.trames(2);
  EXPECT_TRUE(banc.montre("Fermer d'abord : firefox."));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(ChoixRestauration, CodeVerifieSansBloquerLaFenetre) {
  Depart d;
  BancEssai banc;
  attendre_plan(banc);
  AppMigration& app = *banc.app;
  ASSERT_NE(champ_code(banc), nullptr);

  struct Cas {
    std::string saisie;
    const char* icone;
    std::uint32_t couleur;
  };
  const Palette& p = palette_claire();
  const Cas cas[] = {{"ABCD-EFGX", "erreur", rgba32(p[Avertissement])}, {"ABCD-EFGH", "ok", rgba32(p[Succes])}};
  for (const auto& c : cas) {
    // Out of the field (a click on the title), emptied, then typed into again.
    banc.cliquer_en(banc.trouver("Choisir quoi restaurer")->centre());
    app.code_restauration.clear();
    banc.trame();
    // A worker is said to be busy: the window must wait for it, never derive the key in a frame.
    app.verification_code->avec([](VerificationCode& v) { v.calcul_en_cours = true; });
    banc.cliquer_en(champ_code(banc)->centre());
    for (char ch : c.saisie) banc.saisir(std::string(1, ch));
    EXPECT_EQ(app.code_restauration, c.saisie);
    banc.trames(3);
    EXPECT_EQ(image_centrale(banc, "ok"), nullptr) << c.saisie << ": a frame ran the key derivation";
    EXPECT_EQ(image_centrale(banc, "erreur"), nullptr) << c.saisie << ": a frame ran the key derivation";
    EXPECT_FALSE(app.verification_code->avec([](const VerificationCode& v) { return v.accepte.has_value(); }));
    // Once no worker runs, the next frame starts one; its answer shows the icon.
    app.verification_code->avec([](VerificationCode& v) {
      v.calcul_en_cours = false;
      v.code.clear();
    });
    const bool vu = trames_jusqu_a(banc, [&] {
      const TraceWidget* i = image_centrale(banc, c.icone);
      return i && i->couleur == c.couleur;
    });
    EXPECT_TRUE(vu) << c.saisie;
    EXPECT_EQ(image_centrale(banc, std::string(c.icone) == "ok" ? "erreur" : "ok"), nullptr);
  }
  // A blank field shows no icon.
  banc.cliquer_en(banc.trouver("Choisir quoi restaurer")->centre());
  app.code_restauration = "   ";
  banc.trames(2);
  EXPECT_EQ(image_centrale(banc, "ok"), nullptr);
  EXPECT_EQ(image_centrale(banc, "erreur"), nullptr);
}

TEST(ChoixRestauration, DossierChoisiDepuisLaSource) {
  EnvironnementRestauration env;
  kvt_test::MigrationEssai m;
  kvt_test::remplir_migration(m);
  m.ecrire();
  BancEssai banc;
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  app.ecran = Ecran::SourceRestauration;
  banc.trame();
  struct Cas {
    std::optional<std::string> reponse;  // the path the dialog gives; absent: cancelled
    Ecran ecran;
    std::optional<std::string> avis;
  };
  fs::create_directories(env.d / "autre");
  const Cas cas[] = {
      {std::nullopt, Ecran::SourceRestauration, std::nullopt},
      {(env.d / "autre").string(), Ecran::SourceRestauration,
       "Ce dossier ne contient pas de migration complète (manifest.json absent)."},
      {m.dossier.chemin.string(), Ecran::ChoixRestauration, std::nullopt},
  };
  for (const auto& c : cas) {
    fs::remove(env.d / "sorties" / "zenity.txt");
    fs::remove(env.d / "sorties" / "zenity.code");
    if (c.reponse) {
      kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.txt", *c.reponse + "\n");
    } else {
      kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.code", "1");
    }
    app.dialogue = std::monostate{};
    banc.trames(2);
    ASSERT_TRUE(banc.cliquer("Choisir le dossier…", GenreTrace::Bouton));
    // The dialog runs on a worker: frames until its answer is taken (a cancel changes nothing on screen,
    // so the request's end is what tells; the next click would otherwise go to the box that waits for it),
    // then until the folder it gave has been opened on its own worker.
    ASSERT_TRUE(trames_jusqu_a(banc, [&] { return !app.dialogue_chemin.has_value() && !app.ouverture.has_value(); }));
    banc.trames(3);
    EXPECT_EQ(app.ecran, c.ecran) << c.reponse.value_or("annulé");
    if (c.avis) {
      ASSERT_TRUE(std::holds_alternative<Avis>(app.dialogue));
      EXPECT_EQ(std::get<Avis>(app.dialogue).message, *c.avis);
    } else {
      EXPECT_FALSE(std::holds_alternative<Avis>(app.dialogue));
    }
  }
  EXPECT_EQ(app.dossier_migration, m.dossier.chemin);
  EXPECT_EQ(app.code_restauration, "") << "a folder opens without a code";
  bool titre = false;
  for (const auto& a : env.faux.appels())
    titre = titre || (a.rfind("zenity|", 0) == 0 &&
                      a.find("Dossier Migration_… (celui qui contient manifest.json)") != std::string::npos);
  EXPECT_TRUE(titre);
  attendre_plan(banc);
}
