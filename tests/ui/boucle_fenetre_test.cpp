// The shell's loop in a real window, under a virtual X server: the test re-runs itself there.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "support/support.h"
#include "ui/fenetre_app.h"

namespace {

// Observations filled by the creation callback in lancer and by AppEssai while the window runs,
// and read by the tests only after lancer_fenetre has returned.
struct Constats {
  int trames = 0;
  int demandes_vues = 0;
  bool creee = false;
  float pixels_par_point = 0;
  bool detruite = false;
  // True when an ImGui context still existed as the application was destroyed, so the window
  // destroys the application before its ImGui context.
  bool contexte_vivant_a_la_destruction = false;
};

// Refuses the first close request, accepts the second; asks for frames on its own (no input here).
struct AppEssai : ApplicationFenetre {
  Constats& c;
  bool fermer_seule;
  explicit AppEssai(Constats& constats, bool fermer) : c(constats), fermer_seule(fermer) {}
  ~AppEssai() override {
    c.detruite = true;
    c.contexte_vivant_a_la_destruction = ImGui::GetCurrentContext() != nullptr;
  }
  void mise_a_jour(ContexteTrame& t) override {
    ++c.trames;
    ImGui::Begin("essai");
    ImGui::Text("Élément");
    ImGui::End();
    // The frame counts the tests wait for (10, and at least 13) depend on this short redraw timer.
    t.redessiner_dans = 0.01;
    if (fermer_seule) {
      // The test expects exactly 10 frames, so no further frame may run after the one that sets
      // fermer.
      t.fermer = c.trames >= 10;
      return;
    }
    if (t.fermeture_demandee) {
      ++c.demandes_vues;
      // Only the first request is refused: the one raised in frame 5 keeps the window open, and
      // the one raised in frame 12 closes it, giving demandes_vues == 2.
      t.garder_ouverte = c.demandes_vues == 1;
    }
    // Stands in for a user's close request; it is reported in a later frame, hence the test's at
    // least 13 frames.
    if (c.trames == 5 || c.trames == 12) glfwSetWindowShouldClose(glfwGetCurrentContext(), GLFW_TRUE);
  }
};

Resultat<void> lancer(Constats& c, bool fermer_seule) {
  OptionsFenetre o;
  o.titre = "Essai";
  o.id_application = "essai";
  return lancer_fenetre("Essai", o, [&](ContexteCreation& contexte) {
    c.creee = ImGui::GetCurrentContext() != nullptr;
    c.pixels_par_point = contexte.pixels_par_point;
    return std::make_unique<AppEssai>(c, fermer_seule);
  });
}

// Lays out frames nobody looks at; asks for the pixels of frame 3 and closes once they come.
struct AppSansAffichage : ApplicationFenetre {
  std::optional<ImageRgba>& recue;
  explicit AppSansAffichage(std::optional<ImageRgba>& r) : recue(r) {}
  void mise_a_jour(ContexteTrame& t) override {
    ImGui::Begin("essai");
    ImGui::Text("Élément");
    ImGui::End();
    t.redessiner_dans = 0.01;
    // Lays out the frame without drawing it, so every frame but the captured one measures a render
    // time of 0.
    t.afficher = false;
    // The capture is asked for on frame 3 only; its pixels come back through t.capture in a later
    // frame.
    t.demander_capture = t.numero == 3;
    if (t.capture) {
      recue = std::move(t.capture);
      t.fermer = true;
    }
  }
  std::array<float, 4> couleur_fond() const override { return {1, 0, 0, 1}; }
};

}  // namespace

TEST(BoucleFenetre, SeuleLaTrameCaptureeEstRendue) {
  // Outside the virtual X server, the test re-runs itself there under its own name and checks only
  // that run's exit code.
  if (!kvt_test::dans_xvfb()) {
    EXPECT_EQ(kvt_test::relancer_sous_xvfb("BoucleFenetre.SeuleLaTrameCaptureeEstRendue"), 0);
    return;
  }
  std::vector<MesureTrame> mesures;
  std::optional<ImageRgba> recue;
  OptionsFenetre o;
  o.titre = "Essai";
  o.id_application = "essai";
  o.mesure = [&](const MesureTrame& m) { mesures.push_back(m); };
  auto r = lancer_fenetre("Essai", o, [&](ContexteCreation&) { return std::make_unique<AppSansAffichage>(recue); });
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  ASSERT_GE(mesures.size(), 5u);
  for (const auto& m : mesures) {
    if (m.numero == 3)
      EXPECT_GT(m.duree_rendu_s, 0.0);
    else
      EXPECT_EQ(m.duree_rendu_s, 0.0) << "trame " << m.numero;
  }
  // The captured frame is drawn whole: the clear colour shows in a corner.
  ASSERT_TRUE(recue.has_value());
  ASSERT_GT(recue->largeur, 0u);
  ASSERT_EQ(recue->pixels.size(), std::size_t(recue->largeur) * recue->hauteur * 4);
  // Byte offset of the bottom-right pixel at 4 bytes per pixel; for 1240 x 800 it is ((799 * 1240)
  // + 1239) * 4 = 3967996.
  const std::size_t coin = (std::size_t(recue->hauteur - 1) * recue->largeur + recue->largeur - 1) * 4;
  // Expects 255, 0, 0 in the corner, which is couleur_fond's {1, 0, 0, 1} scaled to bytes.
  EXPECT_EQ(recue->pixels[coin], 255);
  EXPECT_EQ(recue->pixels[coin + 1], 0);
  EXPECT_EQ(recue->pixels[coin + 2], 0);
}

TEST(BoucleFenetre, FermetureRefuseePuisAcceptee) {
  if (!kvt_test::dans_xvfb()) {
    EXPECT_EQ(kvt_test::relancer_sous_xvfb("BoucleFenetre.FermetureRefuseePuisAcceptee"), 0);
    return;
  }
  Constats c;
  auto r = lancer(c, false);
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_TRUE(c.creee);
  EXPECT_GT(c.pixels_par_point, 0.0f);
  EXPECT_EQ(c.demandes_vues, 2);
  EXPECT_GE(c.trames, 13);  // went on drawing after the refused request, on its own timer
  EXPECT_TRUE(c.detruite);
  EXPECT_TRUE(c.contexte_vivant_a_la_destruction);
}

TEST(BoucleFenetre, LApplicationFermeLaFenetre) {
  if (!kvt_test::dans_xvfb()) {
    EXPECT_EQ(kvt_test::relancer_sous_xvfb("BoucleFenetre.LApplicationFermeLaFenetre"), 0);
    return;
  }
  Constats c;
  auto r = lancer(c, true);
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_EQ(c.trames, 10);
  EXPECT_EQ(c.demandes_vues, 0);
  EXPECT_TRUE(c.detruite);
}
