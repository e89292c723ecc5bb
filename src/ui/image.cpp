/*
 * Wraps stb_image and stb_image_write for the window's RGBA images: PNG decoding to 4 channels,
 * PNG and BMP encoding into a string through a write callback, and helpers for premultiplied alpha
 * and empty icon squares.
 */
#include "ui/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <climits>

namespace {

// Write callback for stb: each chunk it hands over is appended to the std::string passed as
// context.
void ajouter_octets(void* contexte, void* donnees, int taille) {
  auto* sortie = static_cast<std::string*>(contexte);
  if (taille > 0) sortie->append(static_cast<const char*>(donnees), static_cast<std::size_t>(taille));
}

bool image_valide(const ImageRgba& image) {
  // Width is capped at INT_MAX / 4 because the row stride l * 4 is passed as an int. The byte
  // count must match width x height x 4.
  return image.largeur > 0 && image.hauteur > 0 && image.largeur <= INT_MAX / 4 && image.hauteur <= INT_MAX &&
         image.pixels.size() == std::size_t{image.largeur} * image.hauteur * 4;
}

}  // namespace

std::optional<ImageRgba> decoder_png(std::span<const unsigned char> png) {
  // stb takes the length as an int.
  if (png.empty() || png.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  int l = 0, h = 0, canaux = 0;
  // 4 channels are asked for whatever the file holds, so grey or RGB files come out as RGBA too.
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &l, &h, &canaux, 4);
  if (!pixels) return std::nullopt;
  ImageRgba image;
  if (l > 0 && h > 0) {
    image.largeur = static_cast<std::uint32_t>(l);
    image.hauteur = static_cast<std::uint32_t>(h);
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(l) * static_cast<std::size_t>(h) * 4);
  }
  stbi_image_free(pixels);
  if (image.pixels.empty()) return std::nullopt;
  return image;
}

void depremultiplier(std::span<unsigned char> rgba) {
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      // For a = 128 and c = 64, this gives 0.5 + 127.5 = 128.
      const double c = 0.5 + rgba[i + k] * 255.0 / a;
      rgba[i + k] = static_cast<unsigned char>(std::min(c, 255.0));
    }
  }
}

std::optional<std::string> encoder_png(const ImageRgba& image) {
  if (!image_valide(image)) return std::nullopt;
  std::string sortie;
  const int l = static_cast<int>(image.largeur), h = static_cast<int>(image.hauteur);
  if (!stbi_write_png_to_func(ajouter_octets, &sortie, l, h, 4, image.pixels.data(), l * 4)) return std::nullopt;
  return sortie;
}

std::optional<std::string> encoder_bmp(const ImageRgba& image) {
  if (!image_valide(image)) return std::nullopt;
  std::string sortie;
  if (!stbi_write_bmp_to_func(ajouter_octets, &sortie, static_cast<int>(image.largeur),
                              static_cast<int>(image.hauteur), 4, image.pixels.data()))
    return std::nullopt;
  return sortie;
}

ImageRgba icone_transparente(std::uint32_t pixels) {
  if (pixels == 0 || pixels > cote_max_icone) pixels = 1;
  ImageRgba image;
  image.largeur = image.hauteur = pixels;
  image.pixels.assign(std::size_t{pixels} * pixels * 4, 0);
  return image;
}
