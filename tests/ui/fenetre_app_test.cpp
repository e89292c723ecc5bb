#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "ui/fenetre_app.h"

TEST(FenetreApp, CoteEnPixels) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Cas {
    double points;
    float echelle;
    int attendu;
  };
  const Cas cas[] = {
      {1240, 1.0f, 1240},  {800, 1.0f, 800},  {1600.5, 1.0f, 1601}, {800, 2.0f, 1600}, {1240, 1.25f, 1550},
      {0, 1.0f, 1000},     {-5, 1.0f, 1000},  {0.5, 1.0f, 1000},    {inf, 1.0f, 1000},  {-inf, 1.0f, 1000},
      {nan, 1.0f, 1000},   {1e30, 1.0f, 1920},  {1, 1.0f, 1},       {3000, 1.0f, 1920}, {1000, 2.0f, 1920},
  };
  for (const auto& c : cas) EXPECT_EQ(cote_en_pixels(c.points, c.echelle, 1000, 1920), c.attendu) << c.points;
  EXPECT_EQ(cote_en_pixels(1240, 1.0f, 1000, 0), 1);  // no usable maximum
}

TEST(FenetreApp, TramesADessiner) {
  struct Cas {
    int restantes;
    bool entree;
    bool changement;
    int attendu;
  };
  const Cas cas[] = {
      {0, false, false, 0},  // idle: the loop waits
      {1, false, false, 1},  // a timer: one frame
      {1, true, false, 3},   // an input: this frame and two more
      {0, false, true, 2},   // a change seen by the application: two more
      {2, false, true, 2},   {5, true, true, 5},
  };
  for (const auto& c : cas)
    EXPECT_EQ(trames_a_dessiner(c.restantes, c.entree, c.changement), c.attendu) << c.restantes << c.entree;
}

// Keys that came between two frames reach the toolkit one frame after another: each tap is seen down at
// one frame and up at a later one, however many came at once; Shift is a modifier while down; key
// numbers outside the toolkit's table (GLFW's unknown key, -1) are dropped.
TEST(FenetreApp, FileDesTouches) {
  constexpr int tab = 258, entree = 257, maj = 340;
  struct Cas {
    const char* nom;
    std::vector<FileTouches::Evenement> evenements;
    std::vector<std::vector<int>> enfoncees_par_trame;  // keys down at each frame, until the queue is empty
    std::vector<bool> maj_par_trame;
  };
  const Cas cas[] = {
      {"Tab tapé", {{tab, true}, {tab, false}}, {{tab}, {}}, {false, false}},
      {"Tab tenu", {{tab, true}}, {{tab}}, {false}},
      {"trois Tab tapés", {{tab, true}, {tab, false}, {tab, true}, {tab, false}, {tab, true}, {tab, false}},
       {{tab}, {}, {tab}, {}, {tab}, {}}, {false, false, false, false, false, false}},
      {"Maj+Tab", {{maj, true}, {tab, true}, {tab, false}, {maj, false}}, {{tab, maj}, {}}, {true, false}},
      {"Tab puis Entrée", {{tab, true}, {tab, false}, {entree, true}, {entree, false}},
       {{tab}, {entree}, {}}, {false, false, false}},
      {"touches hors table", {{-1, true}, {512, true}, {tab, true}}, {{tab}}, {false}},
  };
  for (const auto& c : cas) {
    FileTouches file;
    ImGuiIO io;
    for (const auto& e : c.evenements) file.noter(e.touche, e.enfoncee);
    std::vector<std::vector<int>> vues;
    std::vector<bool> maj_vues;
    for (int trame = 0; trame < 20 && (trame == 0 || !file.vide()); ++trame) {
      file.appliquer(io);
      std::vector<int> bas;
      for (int t : {entree, tab, maj})
        if (io.KeysDown[t]) bas.push_back(t);
      vues.push_back(bas);
      maj_vues.push_back(io.KeyShift);
    }
    EXPECT_EQ(vues, c.enfoncees_par_trame) << c.nom;
    EXPECT_EQ(maj_vues, c.maj_par_trame) << c.nom;
  }
}
