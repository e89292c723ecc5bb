// Drawing helpers of the restore screens: a framed group drawn under its content, a frameless text button,
// a small spinner, a single-choice drop-down of outside texts, and text centred in a column.
#pragma once

#include <imgui.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/palette.h"
#include "ui/polices.h"
#include "ui/widgets.h"

// A framed group: opened at the cursor with its inner margins, its content laid out from the top-left
// margin; closing it draws the fill and the 1-point stroke under the content, then leaves the cursor below.
struct CarteEncadree {
  CarteEncadree(const Palette& palette, Couleur fond, float largeur, float marge_x, float marge_y, float rayon);
  ~CarteEncadree();
  CarteEncadree(const CarteEncadree&) = delete;
  CarteEncadree& operator=(const CarteEncadree&) = delete;
  // Width inside the margins, in pixels.
  float largeur_interieure() const { return largeur_ - 2 * marge_x_; }

 private:
  ImDrawListSplitter separateur_;
  ImDrawList* dl_ = nullptr;
  ImVec2 coin_;
  float largeur_ = 0, marge_x_ = 0, marge_y_ = 0, rayon_ = 0;
  Couleur fond_, bordure_;
};

// A text that acts as a button (no frame): bold when `gras`, pointing hand on hover; noted as a button.
Reponse lien_texte(std::string_view libelle, float taille, Couleur couleur, bool gras);
// A turning arc `points` high, in the colour.
void tourniquet(float points, Couleur couleur);
// A drop-down over `largeur` points showing the entry at `index` (nothing when out of range); a click on an
// entry sets `index`. Entries are shown as they are (never read as formats or ids).
Reponse liste_deroulante(const Palette& palette, std::string_view id, std::span<const std::string> entrees,
                         std::size_t& index, float largeur);
// Read-only text in a framed box `largeur` x `hauteur` points, cut with "…" when too long.
void boite_lecture_seule(const Palette& palette, std::string_view texte, float largeur, float hauteur);
// A line that may begin with a bullet ("•  "): wrapped, its further lines hanging under its first word.
// Noted whole for the test seam.
void texte_a_puce(std::string_view texte, std::optional<Couleur> couleur = std::nullopt, float taille = 14);
// One line centred in a column of `largeur` pixels that starts at the cursor.
void texte_centre_ligne(std::string_view texte, float largeur, Famille famille, float taille, Couleur couleur);
