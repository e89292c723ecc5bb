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

// A key pressed and released between two frames is held down for one frame; one still down, or pressed
// twice, once; a key code outside the toolkit's table (GLFW's unknown key, -1) never.
TEST(FenetreApp, TouchesBreves) {
  std::array<bool, 512> enfoncees{};
  enfoncees[340] = true;  // Shift, still down
  struct Cas {
    std::vector<int> pressees;
    std::vector<int> attendues;
  };
  const Cas cas[] = {
      {{}, {}},
      {{258}, {258}},             // Tab, tapped
      {{340, 258}, {258}},        // Shift held, Tab tapped: Shift+Tab
      {{258, 257, 258}, {258, 257}},
      {{-1, 512, 600}, {}},
  };
  for (const auto& c : cas) EXPECT_EQ(touches_breves(c.pressees, enfoncees), c.attendues) << c.pressees.size();
}
