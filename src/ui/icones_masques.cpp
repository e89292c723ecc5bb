/*
 * Turns the embedded coverage masks into icons: rendre_icone_masques finds the entry of the name
 * whose stroke width is nearest, decodes its PNG from the blob, keeps the alpha channel as
 * coverage, shrinks or enlarges it with reduire_couverture and paints the covered pixels in the
 * colour. reduire_couverture works axis by axis with the weights from poids_axe.
 */
#include "ui/icones_masques.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ui/jeu_icones.h"

namespace {

// For each target index, the source indices it covers and their weights (summing to 1).
struct Poids {
  // Index of the first source pixel covered; poids holds one weight per consecutive source pixel
  // from there.
  std::uint32_t premier = 0;
  std::vector<double> poids;
};

// Needs source and cible above 0. For 96 to 40, pas is 2.4: target 0 covers source 0, 1 and 40% of
// 2, with weights 1/2.4, 1/2.4 and 0.4/2.4, about 0.417, 0.417 and 0.167. Enlarging 4 to 8, pas is
// 0.5, and each target gets one source pixel of weight 1.
std::vector<Poids> poids_axe(std::uint32_t source, std::uint32_t cible) {
  std::vector<Poids> axe(cible);
  const double pas = double(source) / double(cible);
  for (std::uint32_t i = 0; i < cible; ++i) {
    const double debut = i * pas, fin = (i + 1) * pas;
    const auto premier = static_cast<std::uint32_t>(std::floor(debut));
    const auto dernier = std::min<std::uint32_t>(source - 1, static_cast<std::uint32_t>(std::ceil(fin)) - 1);
    axe[i].premier = premier;
    for (std::uint32_t j = premier; j <= dernier; ++j) {
      const double part = std::min(fin, double(j + 1)) - std::max(debut, double(j));
      axe[i].poids.push_back(std::max(part, 0.0) / pas);
    }
  }
  return axe;
}

const MasqueIcone* masque(std::string_view nom, float trait) {
  // These are the same truncated tenths as the cache key. When distances are equal, the first mask
  // in the table is kept.
  const double voulu = std::floor(double(trait * 10.0f));
  const MasqueIcone* meilleur = nullptr;
  for (const MasqueIcone& m : masques_icones()) {
    if (m.nom != nom) continue;
    if (!meilleur || std::fabs(m.trait_x10 - voulu) < std::fabs(meilleur->trait_x10 - voulu)) meilleur = &m;
  }
  return meilleur;
}

}  // namespace

std::vector<float> reduire_couverture(std::span<const unsigned char> couverture, std::uint32_t source,
                                      std::uint32_t cible) {
  std::vector<float> sortie(std::size_t{cible} * cible, 0.0f);
  if (source == 0 || cible == 0 || couverture.size() != std::size_t{source} * source) return sortie;
  const std::vector<Poids> axe = poids_axe(source, cible);
  // Rows first (source height x target width), then columns.
  std::vector<double> lignes(std::size_t{source} * cible, 0.0);
  for (std::uint32_t y = 0; y < source; ++y)
    for (std::uint32_t x = 0; x < cible; ++x) {
      double somme = 0;
      for (std::size_t k = 0; k < axe[x].poids.size(); ++k)
        somme += axe[x].poids[k] * couverture[std::size_t{y} * source + axe[x].premier + k];
      lignes[std::size_t{y} * cible + x] = somme;
    }
  // Weights sum to 1 on each axis, so results stay on the 0 to 255 scale of the bytes.
  for (std::uint32_t y = 0; y < cible; ++y)
    for (std::uint32_t x = 0; x < cible; ++x) {
      double somme = 0;
      for (std::size_t k = 0; k < axe[y].poids.size(); ++k)
        somme += axe[y].poids[k] * lignes[(axe[y].premier + k) * cible + x];
      sortie[std::size_t{y} * cible + x] = static_cast<float>(somme);
    }
  return sortie;
}

ImageRgba rendre_icone_masques(std::string_view nom, Couleur couleur, std::uint32_t pixels, float trait) {
  if (pixels == 0 || pixels > cote_max_icone) return icone_transparente(pixels);
  const MasqueIcone* m = masque(nom, trait);
  const std::span<const unsigned char> octets = octets_masques_icones();
  if (!m || m->debut + m->taille > octets.size()) return icone_transparente(pixels);
  auto png = decoder_png(octets.subspan(m->debut, m->taille));
  // Masks of another size are refused rather than scaled from.
  if (!png || png->largeur != cote_masque_icone || png->hauteur != cote_masque_icone) return icone_transparente(pixels);

  std::vector<unsigned char> couverture(std::size_t{cote_masque_icone} * cote_masque_icone);
  for (std::size_t i = 0; i < couverture.size(); ++i) couverture[i] = png->pixels[i * 4 + 3];
  const std::vector<float> alpha = reduire_couverture(couverture, cote_masque_icone, pixels);

  ImageRgba image = icone_transparente(pixels);
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    // Values are rounded to nearest and clamped, so 127.6 gives 128. Uncovered pixels keep colour
    // bytes 0.
    const auto a = static_cast<unsigned char>(std::clamp(std::lround(alpha[i]), 0L, 255L));
    if (a == 0) continue;
    unsigned char* d = image.pixels.data() + i * 4;
    d[0] = couleur.r;
    d[1] = couleur.g;
    d[2] = couleur.b;
    d[3] = a;
  }
  return image;
}
