// Input that lands in the very frame a worker's answer puts up a modal, headless: the technician pressed it
// on what the window showed before, so it neither closes nor answers the modal they have not seen yet.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "outils_ecrans.h"
#include "ui/banc_essai.h"
#include "ui/dialogue_fichier.h"

namespace fs = std::filesystem;

namespace {

enum class Entree { Clic, Echap, Entree };

// One frame in which `entree` goes down (and `avant` runs first, as a worker's answer taken at the frame's
// start), then one in which it comes up. A click is pressed where the mouse already stood.
void presser_pendant(BancEssai& banc, Entree entree, ImVec2 point, const std::function<void()>& avant) {
  ImGui::SetCurrentContext(banc.contexte);
  ImGuiIO& io = ImGui::GetIO();
  if (entree == Entree::Clic) {
    io.MousePos = point;
    banc.trame();
  }
  bool* bas = entree == Entree::Clic     ? &io.MouseDown[0]
              : entree == Entree::Echap ? &io.KeysDown[io.KeyMap[ImGuiKey_Escape]]
                                         : &io.KeysDown[io.KeyMap[ImGuiKey_Enter]];
  *bas = true;
  banc.trame([&](ContexteTrame&) { avant(); });
  *bas = false;
  banc.trame();
}

}  // namespace

TEST(VueApparue, UnAvisNEstPasFermeParLaTouchePresseeQuandIlParait) {
  const char* message = "Copie interrompue : le disque de destination est plein.";
  for (const Entree entree : {Entree::Clic, Entree::Echap}) {
    SCOPED_TRACE(static_cast<int>(entree));
    kvt_test::EnvironnementFenetre env;
    BancEssai banc;
    AppMigration& app = *banc.app;
    banc.trame();
    const ImVec2 point(5, 5);  // the dimmed backdrop once the notice is up
    presser_pendant(banc, entree, point, [&] { app.dialogue = Avis{message}; });
    banc.trames(2);
    EXPECT_TRUE(std::holds_alternative<Avis>(app.dialogue));
    EXPECT_TRUE(banc.montre(message));
    // Seen, it closes as before.
    if (entree == Entree::Clic)
      banc.cliquer_en(point);
    else
      banc.appuyer_echap();
    banc.trame();
    EXPECT_TRUE(std::holds_alternative<std::monostate>(app.dialogue));
    EXPECT_FALSE(banc.montre(message));
  }
}

// The typed-path modal that replaces a dialog program that failed: Enter or Escape pressed as it appears
// neither takes the path it proposes nor cancels the choice.
TEST(VueApparue, LeCheminProposeNEstPasPrisParLaTouchePresseeQuandIlParait) {
  kvt_test::EnvironnementFenetre env;
  kvt_test::FauxProgrammes faux;
  kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.err", "cannot open display\n");
  kvt_test::ecrire_fichier(env.d / "sorties" / "zenity.code", "255");
  fs::create_directories(env.d / "dossier");
  for (const Entree entree : {Entree::Entree, Entree::Echap}) {
    SCOPED_TRACE(static_cast<int>(entree));
    BancEssai banc;
    AppMigration& app = *banc.app;
    banc.trame();
    int recus = 0;
    demander_dossier(app, "Dossier de destination", env.d / "dossier", [&](AppMigration&, const fs::path&) { ++recus; });
    ASSERT_TRUE(app.dialogue_chemin.has_value());
    // The key goes down in the frame that takes the program's failure.
    bool repondu = false;
    presser_pendant(banc, entree, ImVec2(5, 5), [&] {
      const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(kvt_test::delai_genereux);
      while (!(repondu = app.dialogue_chemin->reponse->lire().has_value()) && std::chrono::steady_clock::now() < fin)
        std::this_thread::yield();
    });
    ASSERT_TRUE(repondu);
    banc.trames(2);
    ASSERT_TRUE(app.dialogue_chemin.has_value()) << "paths taken: " << recus;
    EXPECT_TRUE(app.dialogue_chemin->saisie);
    EXPECT_EQ(recus, 0);
    EXPECT_TRUE(banc.montre("Chemin du dossier :"));
    // Pressed on the modal seen, they act as before.
    if (entree == Entree::Entree) {
      banc.appuyer_entree();
      EXPECT_EQ(recus, 1);
    } else {
      banc.appuyer_echap();
      EXPECT_EQ(recus, 0);
    }
    EXPECT_FALSE(app.dialogue_chemin.has_value());
  }
}
