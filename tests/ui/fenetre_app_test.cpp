#include <gtest/gtest.h>

#include <limits>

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
