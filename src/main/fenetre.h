// Window options of the program: title, application id, inner size (KVT_TAILLE), minimum size, icon.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/fenetre_app.h"

inline constexpr std::string_view titre_application = "Korvanet Migration";
inline constexpr std::string_view id_application = "korvanet-migration";
inline constexpr std::string_view chemin_icone = "ressources/icone.png";

struct TailleFenetre {
  double largeur = 1240;
  double hauteur = 800;
  bool operator==(const TailleFenetre&) const = default;
};

// A decimal floating-point number written alone: optional sign, digits with an optional fraction,
// optional exponent. No spaces, no "inf" or "nan"; a value out of the double range is refused.
std::optional<double> lire_nombre_decimal(std::string_view texte);

// KVT_TAILLE: width and height either side of the first lower-case 'x'. Missing, without 'x',
// or with a side that is not a number: 1240 x 800.
TailleFenetre taille_fenetre(const std::optional<std::string>& kvt_taille);

// The PNG decoded to 8-bit RGBA; absent when it does not decode.
std::optional<ImageRgba> decoder_icone(std::span<const unsigned char> png);

OptionsFenetre options_fenetre(const std::optional<std::string>& kvt_taille,
                               std::optional<std::span<const unsigned char>> icone_png);
