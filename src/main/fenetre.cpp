#include "main/fenetre.h"

#include <cctype>
#include <charconv>

namespace {

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// Length of the run of digits starting at i.
std::size_t chiffres(std::string_view t, std::size_t i) {
  std::size_t n = 0;
  while (i + n < t.size() && chiffre(t[i + n])) ++n;
  return n;
}

}  // namespace

std::optional<double> lire_nombre_decimal(std::string_view texte) {
  std::size_t i = 0;
  if (i < texte.size() && (texte[i] == '+' || texte[i] == '-')) ++i;
  const std::size_t debut = i;
  std::size_t entiers = chiffres(texte, i);
  i += entiers;
  std::size_t fraction = 0;
  if (i < texte.size() && texte[i] == '.') {
    ++i;
    fraction = chiffres(texte, i);
    i += fraction;
  }
  if (entiers + fraction == 0) return std::nullopt;
  if (i < texte.size() && (texte[i] == 'e' || texte[i] == 'E')) {
    ++i;
    if (i < texte.size() && (texte[i] == '+' || texte[i] == '-')) ++i;
    std::size_t exposant = chiffres(texte, i);
    if (exposant == 0) return std::nullopt;
    i += exposant;
  }
  if (i != texte.size()) return std::nullopt;

  // from_chars takes no '+' and reads the rest of this form exactly.
  double valeur = 0;
  auto [fin, err] = std::from_chars(texte.data() + debut, texte.data() + texte.size(), valeur);
  if (err != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
  return debut > 0 && texte[0] == '-' ? -valeur : valeur;
}

TailleFenetre taille_fenetre(const std::optional<std::string>& kvt_taille) {
  if (!kvt_taille) return {};
  std::string_view t = *kvt_taille;
  auto x = t.find('x');
  if (x == std::string_view::npos) return {};
  auto largeur = lire_nombre_decimal(t.substr(0, x));
  auto hauteur = lire_nombre_decimal(t.substr(x + 1));
  if (!largeur || !hauteur) return {};
  return {*largeur, *hauteur};
}

std::optional<ImageRgba> decoder_icone(std::span<const unsigned char> png) { return decoder_png(png); }

OptionsFenetre options_fenetre(const std::optional<std::string>& kvt_taille,
                               std::optional<std::span<const unsigned char>> icone_png) {
  OptionsFenetre o;
  o.titre = std::string(titre_application);
  o.id_application = std::string(id_application);
  TailleFenetre taille = taille_fenetre(kvt_taille);
  o.largeur = taille.largeur;
  o.hauteur = taille.hauteur;
  o.largeur_min = 1000;
  o.hauteur_min = 640;
  if (icone_png) o.icone = decoder_icone(*icone_png);
  return o;
}
