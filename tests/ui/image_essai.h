// A screenshot read back as RGBA pixels.
#pragma once

#include <stb/stb_image.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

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

}  // namespace kvt_test
