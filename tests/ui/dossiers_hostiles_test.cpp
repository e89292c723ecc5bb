// Crafted migration folders opened in the window as the folder choice opens them, headless through the test
// seam: the window's thread never spends more than 50 ms of processor time on a frame (the opening runs on
// a worker), no draw list holds more vertices than 16-bit indices reach (what an OpenGL 3.0 or 3.1 driver
// draws), a refusal is said in French on the source screen, and the texts of an accepted folder are shown on
// one line, cut when huge, with "Restaurer" on screen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "ui/actions.h"
#include "ui/ecrans/regles_restauration.h"
#include "outils_restauration.h"

namespace fs = std::filesystem;
using kvt_test::trames_jusqu_a;

namespace {

// The vertices a draw list can hold with 16-bit indices when the renderer cannot offset them.
constexpr int sommets_max = 1 << 16;

// Frames drawn while the largest draw list is kept.
struct Suivi {
  BancEssai& banc;
  int pire_sommets = 0;
  void trame(const std::function<void()>& avant = {}) {
    if (avant) avant();
    banc.trame();
    const ImDrawData* d = ImGui::GetDrawData();
    for (int i = 0; d && i < d->CmdListsCount; ++i) pire_sommets = std::max(pire_sommets, d->CmdLists[i]->VtxBuffer.Size);
  }
  // The mouse wheel turned by `crans` notches over `point` (negative: down).
  void defiler(ImVec2 point, float crans) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = point;
    trame();
    io.MouseWheel = crans;
    trame();
    io.MouseWheel = 0;
    trame();
  }
  bool jusqua(const std::function<bool()>& condition, double secondes = 240) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondes);
    while (std::chrono::steady_clock::now() < fin) {
      trame();
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

const std::string ligne_un_deux = "Ligne un Ligne deux";

struct Cas {
  const char* nom;
  // Fills the migration (written afterwards) or writes manifest.json itself (then returns true).
  std::function<bool(kvt_test::MigrationEssai&)> preparer;
  std::optional<std::string> refus;  // the notice of a refused folder
  std::function<void(BancEssai&, Suivi&)> verifier = {};
  bool windows = false;  // opened as on Windows, where the manifest's notes are shown
};

void element_simple(kvt_test::MigrationEssai& m) { m.element("fichiers.Documents", "Documents").cat = "Fichiers"; }

bool montre_case(const BancEssai& banc, const std::string& libelle) {
  const TraceWidget* t = banc.trouver(libelle, GenreTrace::Case);
  return t && t->visible;
}

std::string mega(char c) { return std::string(1 << 20, c); }

const Cas cas_dossiers[] = {
    {"cinquante_mille_elements",
     [](kvt_test::MigrationEssai& m) {
       for (int i = 0; i < 50000; ++i) {
         // One in three a Windows-only element, with its note on Linux.
         auto& e = m.element(fmt::format("{}.dossier{}", i % 3 == 0 ? "appdata" : "autre", i),
                             fmt::format("Dossier numéro {}", i));
         e.cat = fmt::format("Catégorie {}", i / 100);
         e.taille = std::uint64_t(i) * 1000;
       }
       return false;
     },
     std::nullopt,
     [](BancEssai& banc, Suivi& suivi) {
       EXPECT_TRUE(montre_case(banc, "Dossier numéro 0"));
       EXPECT_TRUE(banc.montre("Propre à Windows : pas d'équivalent sous Linux."));
       suivi.defiler(ImVec2(700, 450), -1e6f);
       EXPECT_TRUE(montre_case(banc, "Dossier numéro 49999")) << "the end of the list is reached";
       EXPECT_FALSE(montre_case(banc, "Dossier numéro 0"));
     }},
    {"champs_de_1_Mo",
     [](kvt_test::MigrationEssai& m) {
       m.manifeste.client = mega('K');
       m.manifeste.utilisateur = mega('U');
       auto& e = m.element("autre.grand", mega('N'));
       e.cat = mega('C');
       e.note = mega('O');
       element_simple(m);
       return false;
     },
     std::nullopt,
     [](BancEssai& banc, Suivi&) {
       auto coupe = [](char c) { return std::string(longueur_max_affichee - 1, c) + "…"; };
       EXPECT_TRUE(montre_case(banc, coupe('N'))) << "the name cut with …";
       EXPECT_NE(banc.trouver(coupe('K'), GenreTrace::Champ), nullptr) << "the customer field";
       EXPECT_TRUE(banc.montre("Migration de « " + coupe('U') + " »"));
       EXPECT_TRUE(banc.montre(coupe('C')));
       EXPECT_TRUE(banc.montre(coupe('O'))) << "the note";
     },
     true},
    // The benchmark opens 60 MB of them; in a sanitized build a few megabytes already take seconds to read.
    {"grand_manifeste",
     [](kvt_test::MigrationEssai& m) {
       // An unknown key holding megabytes of small numbers, then a real element.
       std::string texte = R"({"inconnu":[)";
       texte.reserve(7u << 20);
       while (texte.size() < (6u << 20)) texte += "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,";
       texte += R"(0],"pc":"VIEUX-PC","elements":[{"id":"fichiers.Documents","cat":"Fichiers","nom":"Documents"}]})";
       kvt_test::ecrire_fichier(m.dossier / "manifest.json", texte);
       return true;
     },
     std::nullopt, [](BancEssai& banc, Suivi&) { EXPECT_TRUE(montre_case(banc, "Documents")); }},
    {"pas_utf8",
     [](kvt_test::MigrationEssai& m) {
       kvt_test::ecrire_fichier(m.dossier / "manifest.json", "{\"client\":\"Dupr\xe9\"}");
       return true;
     },
     "manifest.json illisible : ce n'est pas du texte UTF-8 (octet invalide à la ligne 1, colonne 16)."},
    {"tube_nomme",
     [](kvt_test::MigrationEssai& m) {
       EXPECT_EQ(::mkfifo((m.dossier / "manifest.json").c_str(), 0600), 0);
       return true;
     },
     "manifest.json refusé : ce n'est pas un fichier ordinaire (tube, périphérique ou autre)."},
    {"lien",
     [](kvt_test::MigrationEssai& m) {
       element_simple(m);
       kvt_test::ecrire_fichier(m.dossier / "ailleurs.json", ecrire_manifeste(m.manifeste).valeur());
       fs::create_symlink(m.dossier / "ailleurs.json", m.dossier / "manifest.json");
       return true;
     },
     "manifest.json refusé : c'est un lien symbolique, pas le fichier lui-même."},
    {"tableau_vide",
     [](kvt_test::MigrationEssai& m) {
       kvt_test::ecrire_fichier(m.dossier / "manifest.json", "[]");
       return true;
     },
     "manifest.json invalide : ce n'est pas un objet JSON décrivant une migration."},
    {"sauts_de_ligne",
     [](kvt_test::MigrationEssai& m) {
       m.manifeste.pc = "VIEUX\nPC";
       auto& e = m.element("autre.lignes", "Ligne un\nLigne deux");
       e.cat = "Caté\r\ngorie";
       e.note = "Note\rsur\u2028une ligne";
       m.manifeste.client = "Mme\nDurand";
       return false;
     },
     std::nullopt,
     [](BancEssai& banc, Suivi&) {
       EXPECT_TRUE(montre_case(banc, ligne_un_deux));
       EXPECT_TRUE(banc.montre("CATÉ GORIE"));
       EXPECT_TRUE(banc.montre("Note sur une ligne"));
       EXPECT_TRUE(banc.montre("sur VIEUX PC"));
       EXPECT_NE(banc.trouver("Mme Durand", GenreTrace::Champ), nullptr);
     },
     true},
    {"sens_et_invisibles",
     [](kvt_test::MigrationEssai& m) {
       auto& e = m.element("autre.sens", "facture\u202Efdp.exe");
       e.cat = "\u2066Cat\u2069égorie\u200B";
       e.note = "a\u200Db\uFEFFc\u00ADd";
       m.manifeste.utilisateur = "Ma\u202Erie";
       return false;
     },
     std::nullopt,
     [](BancEssai& banc, Suivi&) {
       EXPECT_TRUE(montre_case(banc, "facturefdp.exe"));
       EXPECT_TRUE(banc.montre("CATÉGORIE"));
       EXPECT_TRUE(banc.montre("abcd"));
       EXPECT_TRUE(banc.montre("de « Marie »"));
     },
     true},
};

}  // namespace

// One folder per test: the largest take minutes in a sanitized build.
class DossiersHostiles : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DossiersHostiles, OuvertDansLaFenetre) {
  kvt_test::EnvironnementRestauration env;
  const Cas& c = cas_dossiers[GetParam()];
  kvt_test::MigrationEssai m;
  if (!c.preparer(m)) m.ecrire();
  BancEssai banc;
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  app.ecran = Ecran::SourceRestauration;
  app.sous_linux = !c.windows;
  Suivi suivi{banc};
  suivi.trame();
  // As the folder dialog's answer does, inside a frame.
  suivi.trame();
  suivi.trame([&] { ouvrir_migration(app, m.dossier.chemin, std::nullopt); });
  ASSERT_TRUE(suivi.jusqua([&] { return app.ecran != Ecran::Progression; })) << "the opening ends";
  for (int i = 0; i < 3; ++i) suivi.trame();
  if (c.refus) {
    EXPECT_EQ(app.ecran, Ecran::SourceRestauration);
    ASSERT_TRUE(std::holds_alternative<Avis>(app.dialogue));
    EXPECT_EQ(std::get<Avis>(app.dialogue).message, *c.refus);
  } else {
    ASSERT_EQ(app.ecran, Ecran::ChoixRestauration);
    ASSERT_TRUE(std::holds_alternative<std::monostate>(app.dialogue));
    c.verifier(banc, suivi);
    suivi.trame();
    // The form and its button stay in the window.
    const TraceWidget* restaurer = banc.trouver("Restaurer", GenreTrace::Bouton);
    ASSERT_NE(restaurer, nullptr);
    EXPECT_TRUE(restaurer->visible);
    EXPECT_LE(restaurer->max.y, 800);
    EXPECT_LE(restaurer->max.x, 1240);
    if (!c.windows) {
      ASSERT_TRUE(suivi.jusqua([&] { return app.plan_reinstallation.has_value(); }));
    }
  }
  EXPECT_LT(suivi.pire_sommets, sommets_max) << "vertices of one draw list";
}

INSTANTIATE_TEST_SUITE_P(Fenetre, DossiersHostiles, ::testing::Range<std::size_t>(0, std::size(cas_dossiers)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(cas_dossiers[info.param].nom);
                         });
