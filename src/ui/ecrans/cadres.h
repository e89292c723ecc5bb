// Drawing pieces shared by the wizard screens: framed cards sized by their content, framed scrolling
// areas, a frameless link-like button, a text cut to a width, a right-aligned text, the profile list.
#pragma once

#include <imgui.h>

#include <optional>
#include <string_view>

#include "ui/palette.h"
#include "ui/polices.h"
#include "ui/widgets.h"

// A card whose frame is drawn under its content once the content's height is known. Cards do not nest.
struct Cadre {
  ImVec2 debut;        // screen position of the top left corner
  ImVec2 local;        // the same in window coordinates
  float largeur = 0;
  float marge_x = 16;  // points
  float marge_y = 16;
  Couleur fond{};
  Couleur bordure{};
};
Cadre debut_cadre(Couleur fond, Couleur bordure, float marge_x = 16, float marge_y = 16,
                  std::optional<float> largeur = std::nullopt);
void fin_cadre(const Cadre& cadre);
// The width of the card's content: the card's, less its margins (at least one pixel).
float largeur_contenu(const Cadre& cadre);

// A framed vertical scrolling area `hauteur` pixels high over the available width; false when clipped away
// (fin_zone_defilante is called in every case).
bool debut_zone_defilante(const char* id, float hauteur, const Palette& palette, ImVec2 marges);
void fin_zone_defilante();

// A frameless button: bold text in `couleur`, pointing hand on hover.
Reponse bouton_lien(std::string_view libelle, float taille, Couleur couleur);
// One line cut with "…" to `largeur` pixels (the whole text noted for the tests).
void texte_tronque(std::string_view texte, float largeur, Famille famille, float taille, std::optional<Couleur> couleur);
// A drop-down list framed like the text fields; its shown text is drawn by us, never read as a label or an
// id (noted as a field for the tests). True while open: the caller adds its lines, then ImGui::EndCombo().
bool liste_deroulante(const char* id, float largeur, const Palette& palette, std::string_view apercu);
// One line of an open list, its text drawn as it is (noted as a button); true when clicked.
bool ligne_liste(std::string_view libelle, bool choisie);

// A text whose right edge is at the right edge of the available width.
void texte_a_droite(std::string_view texte, Famille famille, float taille, std::optional<Couleur> couleur);
