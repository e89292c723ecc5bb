#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "commun/ressources.h"
#include "main/fenetre.h"

TEST(Fenetre, TailleDepuisKvtTaille) {
  struct Cas {
    std::optional<std::string> valeur;
    TailleFenetre attendu;
  };
  const TailleFenetre defaut{1240, 800};
  const Cas cas[] = {
      {"1600x900", {1600, 900}},
      {"1600.5x900", {1600.5, 900}},
      {"800x600", {800, 600}},  // below the minimum: given as is
      {"1600X900", defaut},
      {"1600 x 900", defaut},
      {" 1600x900", defaut},
      {"1600x900 ", defaut},
      {"1600x", defaut},
      {"x900", defaut},
      {"x", defaut},
      {"", defaut},
      {"1600", defaut},
      {"1600x900x2", defaut},  // split at the first x: "900x2" is no number
      {"1,5x900", defaut},
      {"+1.6e3x9E2", {1600, 900}},
      {"-5x.5", {-5, 0.5}},
      {"1.x2", {1, 2}},
      {"infx900", defaut},
      {"nanxnan", defaut},
      {"0x10", {0, 10}},
      {"1e999x900", defaut},  // out of range
      {std::nullopt, defaut},
  };
  for (const auto& c : cas) EXPECT_EQ(taille_fenetre(c.valeur), c.attendu) << c.valeur.value_or("(absente)");
}

TEST(Fenetre, NombreDecimal) {
  struct Cas {
    const char* texte;
    std::optional<double> attendu;
  };
  const Cas cas[] = {
      {"0", 0.0},      {"007", 7.0},   {"-0.25", -0.25}, {"+3", 3.0},       {".5", 0.5},
      {"5.", 5.0},     {"1e3", 1000.}, {"1E-2", 0.01},   {"2e+1", 20.0},    {"", std::nullopt},
      {"+", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt}, {"1e", std::nullopt}, {"1e+", std::nullopt},
      {"e5", std::nullopt}, {"--1", std::nullopt}, {"+-1", std::nullopt}, {"1.2.3", std::nullopt},
      {"0x1p3", std::nullopt}, {"inf", std::nullopt}, {"Infinity", std::nullopt}, {"1 ", std::nullopt},
      {"1_000", std::nullopt}, {"١٢", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_nombre_decimal(c.texte), c.attendu) << c.texte;
}

TEST(Fenetre, IconeEmbarquee) {
  auto png = ressource_embarquee(chemin_icone);
  ASSERT_TRUE(png.has_value());
  auto icone = decoder_icone(*png);
  ASSERT_TRUE(icone.has_value());
  EXPECT_EQ(icone->largeur, 256u);
  EXPECT_EQ(icone->hauteur, 256u);
  ASSERT_EQ(icone->pixels.size(), 256u * 256u * 4u);
  EXPECT_EQ(icone->pixels[3], 0) << "transparent corner";
  const std::size_t centre = (128 * 256 + 128) * 4;
  EXPECT_EQ(icone->pixels[centre + 3], 255) << "opaque centre";
}

TEST(Fenetre, IconeIllisible) {
  auto png = ressource_embarquee(chemin_icone);
  ASSERT_TRUE(png.has_value());
  const std::vector<unsigned char> tronque(png->begin(), png->begin() + 100);
  const std::vector<unsigned char> pas_png{'G', 'I', 'F', '8', '9', 'a', 0, 0};
  EXPECT_FALSE(decoder_icone(tronque).has_value());
  EXPECT_FALSE(decoder_icone(pas_png).has_value());
  EXPECT_FALSE(decoder_icone({}).has_value());

  // The window still opens, without an icon.
  auto o = options_fenetre(std::nullopt, std::span<const unsigned char>(tronque));
  EXPECT_FALSE(o.icone.has_value());
}

TEST(Fenetre, Options) {
  auto o = options_fenetre(std::string("1600x900"), ressource_embarquee(chemin_icone));
  EXPECT_EQ(o.titre, "Korvanet Migration");
  EXPECT_EQ(o.id_application, "korvanet-migration");
  EXPECT_EQ(o.largeur, 1600);
  EXPECT_EQ(o.hauteur, 900);
  EXPECT_EQ(o.largeur_min, 1000);
  EXPECT_EQ(o.hauteur_min, 640);
  ASSERT_TRUE(o.icone.has_value());
  EXPECT_EQ(o.icone->largeur, 256u);

  auto defaut = options_fenetre(std::nullopt, std::nullopt);
  EXPECT_EQ(defaut.largeur, 1240);
  EXPECT_EQ(defaut.hauteur, 800);
  EXPECT_FALSE(defaut.icone.has_value());
}
