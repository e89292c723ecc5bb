// Images of the window: 8-bit RGBA pixels, PNG decoding, PNG and BMP encoding, and the return from
// premultiplied to straight alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Rows top to bottom, 4 bytes per pixel (R, G, B, A).
struct ImageRgba {
  std::uint32_t largeur = 0;
  std::uint32_t hauteur = 0;
  std::vector<unsigned char> pixels;
};

// Icons: beyond this side no canvas is made (they are a few dozen pixels).
inline constexpr std::uint32_t cote_max_icone = 1024;
// A transparent square of `pixels` pixels; 1 x 1 when that is 0 or beyond `cote_max_icone`.
ImageRgba icone_transparente(std::uint32_t pixels);

// The PNG decoded to 8-bit RGBA; absent when it does not decode.
std::optional<ImageRgba> decoder_png(std::span<const unsigned char> png);

// Premultiplied to straight alpha: for 1 <= a <= 254 each colour c becomes 0.5 + c * 255 / a, truncated and
// capped at 255; pixels of alpha 0 or 255 are left as they are.
void depremultiplier(std::span<unsigned char> rgba);

// The file bytes; absent when the encoder fails (an empty image included).
std::optional<std::string> encoder_png(const ImageRgba& image);
// BMP with 32 bits per pixel and an alpha mask.
std::optional<std::string> encoder_bmp(const ImageRgba& image);
