/*
 * Checks the screenshot mode, which is driven by variables. It covers parsing the frame number,
 * choosing the file format from the extension, un-premultiplying pixels, writing image files, and
 * reading the start page and automation names. It also checks that a variable whose value is not
 * Unicode reads as absent. Written images are read back with stb_image so their pixels can be
 * compared with what was written.
 */
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>
#include <string>

#include "support/support.h"
#include "ui/image.h"
#include "ui/mode_capture.h"

namespace fs = std::filesystem;

TEST(ModeCapture, NumeroDeTrame) {
  struct Cas {
    std::optional<std::string> valeur;
    std::uint64_t attendu;
  };
  // Only plain decimal digits with one optional leading + are accepted. Anything else, including
  // an absent value and anything above 2^64 − 1, falls back to 70.
  const Cas cas[] = {
      {std::nullopt, 70}, {"", 70},   {"+12", 12}, {"12", 12},  {"0", 0},  {"25", 25}, {"-12", 70}, {"12a", 70},
      {" 12", 70},        {"+", 70},  {"++1", 70}, {"1.5", 70}, {"0x10", 70},
      {"18446744073709551615", 18446744073709551615u},  // 2^64 - 1
      {"18446744073709551616", 70},                      // one more
      {"99999999999999999999999", 70},
  };
  for (const auto& c : cas) EXPECT_EQ(trame_de_capture(c.valeur), c.attendu) << c.valeur.value_or("(absente)");
}

TEST(ModeCapture, FormatSelonExtension) {
  struct Cas {
    const char* chemin;
    FormatCapture attendu;
  };
  // The extension is matched without regard to case. jpg, jpeg and gif map to an empty file, and
  // no extension or an unknown one maps to nothing. "dossier.png/a" is judged by its last
  // component only.
  const Cas cas[] = {
      {"a.png", FormatCapture::Png},        {"/x/A.PNG", FormatCapture::Png},     {"a.apng", FormatCapture::Png},
      {"a.bmp", FormatCapture::Bmp},        {"a.BmP", FormatCapture::Bmp},        {"a.jpg", FormatCapture::FichierVide},
      {"a.JPEG", FormatCapture::FichierVide}, {"a.gif", FormatCapture::FichierVide}, {"a", FormatCapture::Aucun},
      {"a.", FormatCapture::Aucun},         {"a.txt", FormatCapture::Aucun},
      {"dossier.png/a", FormatCapture::Aucun},
      {".png", FormatCapture::Aucun},  // a hidden file without extension
  };
  for (const auto& c : cas) EXPECT_EQ(format_capture(c.chemin), c.attendu) << c.chemin;
}

TEST(ModeCapture, RetourAlphaDroit) {
  struct Cas {
    unsigned char avant[4];
    unsigned char apres[4];
  };
  const Cas cas[] = {
      {{10, 20, 30, 0}, {10, 20, 30, 0}},          // alpha 0 untouched
      {{10, 20, 30, 255}, {10, 20, 30, 255}},      // opaque untouched
      {{64, 32, 0, 128}, {128, 64, 0, 128}},       // 0.5 + 64 * 255 / 128 = 128.0
      {{100, 1, 50, 200}, {128, 1, 64, 200}},      // 128.0 -> 128; 1.775 -> 1; 64.25 -> 64
      {{255, 255, 255, 1}, {255, 255, 255, 1}},    // capped at 255
      {{1, 0, 2, 254}, {1, 0, 2, 254}},
  };
  for (const auto& c : cas) {
    std::vector<unsigned char> px(c.avant, c.avant + 4);
    depremultiplier(px);
    EXPECT_EQ(px, std::vector<unsigned char>(c.apres, c.apres + 4)) << int(c.avant[3]);
  }
}

TEST(ModeCapture, EcritureDesFichiers) {
  kvt_test::DossierTemporaire d;
  // The image is 3 by 2 with six opaque pixels whose red rises 0, 40, … 200, so a round trip
  // through each format can be compared byte for byte.
  ImageRgba image{3, 2, {}};
  for (int i = 0; i < 6; ++i)
    image.pixels.insert(image.pixels.end(), {static_cast<unsigned char>(i * 40), 7, 200, 255});

  auto relire = [](const fs::path& f) {
    std::string octets = kvt_test::lire_fichier(f);
    int l = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(octets.data()),
                                              static_cast<int>(octets.size()), &l, &h, &n, 4);
    std::vector<unsigned char> r;
    if (px) r.assign(px, px + l * h * 4);
    stbi_image_free(px);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(h, 2);
    return r;
  };
  ASSERT_TRUE(ecrire_capture(d / "a.png", image).ok());
  // A PNG file begins with one byte and then the letters PNG.
  EXPECT_EQ(kvt_test::lire_fichier(d / "a.png").substr(1, 3), "PNG");
  EXPECT_EQ(relire(d / "a.png"), image.pixels);
  ASSERT_TRUE(ecrire_capture(d / "a.BMP", image).ok());
  // The extension is matched without case here too, and a BMP begins with "BM".
  EXPECT_EQ(kvt_test::lire_fichier(d / "a.BMP").substr(0, 2), "BM");
  EXPECT_EQ(relire(d / "a.BMP"), image.pixels);

  // For jpg an empty file is created and the call still succeeds. With no extension nothing is
  // written and the call still succeeds, but a missing parent folder makes it fail.
  ASSERT_TRUE(ecrire_capture(d / "a.jpg", image).ok());
  EXPECT_TRUE(fs::exists(d / "a.jpg"));
  EXPECT_EQ(fs::file_size(d / "a.jpg"), 0u);
  ASSERT_TRUE(ecrire_capture(d / "sans_extension", image).ok());
  EXPECT_FALSE(fs::exists(d / "sans_extension"));
  EXPECT_FALSE(ecrire_capture(d / "absent" / "a.png", image).ok());
}

TEST(ModeCapture, PageEtAutomatisation) {
  struct CasPage {
    std::optional<std::string> valeur;
    PageDepart attendu;
  };
  // Only exact lowercase names are recognised; "Destination" and the empty string fall back to
  // Accueil.
  const CasPage pages[] = {
      {std::nullopt, PageDepart::Accueil},       {"attente", PageDepart::Attente},
      {"elements", PageDepart::Elements},       {"nettoyage", PageDepart::Nettoyage},
      {"restaurer", PageDepart::Restaurer},     {"destination", PageDepart::Destination},
      {"Destination", PageDepart::Accueil},     {"", PageDepart::Accueil},
  };
  for (const auto& c : pages) EXPECT_EQ(page_depart(c.valeur), c.attendu) << c.valeur.value_or("-");
  EXPECT_EQ(automatisation(std::string("capture")), Automatisation::Capture);
  EXPECT_EQ(automatisation(std::string("restauration")), Automatisation::Restauration);
  EXPECT_EQ(automatisation(std::string("Capture")), Automatisation::Aucune);
  EXPECT_EQ(automatisation(std::nullopt), Automatisation::Aucune);
}

TEST(ModeCapture, VariableNonUnicodeCommeAbsente) {
  // A value holding the byte 0xFF, which is not valid UTF-8, reads as absent, while an empty value
  // reads as present and empty.
  kvt_test::VariableTemporaire v("KVT_ESSAI_VARIABLE", std::string("ab\xFF"));
  EXPECT_FALSE(variable_kvt("KVT_ESSAI_VARIABLE").has_value());
  kvt_test::VariableTemporaire w("KVT_ESSAI_VARIABLE", std::string(""));
  EXPECT_EQ(variable_kvt("KVT_ESSAI_VARIABLE"), std::string(""));
}
