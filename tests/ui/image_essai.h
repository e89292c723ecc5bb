// A screenshot read back as RGBA pixels.
#pragma once

#include <stb/stb_image.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.h"
#include "ui/palette.h"

namespace kvt_test {

struct Image {
  int largeur = 0;
  int hauteur = 0;
  std::vector<unsigned char> pixels;
  Couleur a(int x, int y) const {
    const unsigned char* p = pixels.data() + (std::size_t(y) * largeur + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

// Empty (no pixels) when the file is not a picture.
inline Image lire_image(const std::filesystem::path& chemin) {
  std::string octets = lire_fichier(chemin);
  Image im;
  int canaux = 0;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(octets.data()),
                                            static_cast<int>(octets.size()), &im.largeur, &im.hauteur, &canaux, 4);
  if (px) im.pixels.assign(px, px + std::size_t(im.largeur) * im.hauteur * 4);
  stbi_image_free(px);
  return im;
}

// Each channel within 2 of the expected colour.
inline void comparer(Couleur vue, Couleur attendue, const std::string& ou) {
  EXPECT_NEAR(vue.r, attendue.r, 2) << ou;
  EXPECT_NEAR(vue.g, attendue.g, 2) << ou;
  EXPECT_NEAR(vue.b, attendue.b, 2) << ou;
}

// The colour seen through the backdrop of a modal: black at alpha 100 over it.
inline Couleur voilee(Couleur c) {
  auto v = [](std::uint8_t x) { return static_cast<std::uint8_t>(x * (255.0 - 100.0) / 255.0 + 0.5); };
  return {v(c.r), v(c.g), v(c.b), 255};
}

}  // namespace kvt_test
