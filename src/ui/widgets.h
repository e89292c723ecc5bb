// Widgets and text helpers of the screens, drawn in the palette's colours: texts (outside text is never a
// format string), the icon button, the side bar's navigation row, the check box, the framed text field,
// the screen heading, and the loading of an embedded PNG as a texture. Every text and widget is noted for
// the test seam (ui/temoin.h). Sizes are points. A widget is known to the toolkit by its label within the
// caller's id (a repeated row pushes its own id first); a text field by the address of the text it edits.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/fenetre_app.h"
#include "ui/icones.h"
#include "ui/palette.h"
#include "ui/polices.h"

// What the user did with a widget this frame.
struct Reponse {
  bool clique = false;
  bool survole = false;
  bool change = false;
};

// The colour for the draw lists, faded like the toolkit's own colours inside a disabled block.
ImU32 couleur_u32(Couleur couleur);
ImVec4 couleur_vec4(Couleur couleur);

// A clickable area of `taille` pixels at the cursor, known to the toolkit by `id` within the caller's id.
// The mouse clicks it; so does the keyboard once the area has the focus: Tab and Shift+Tab reach it (it
// is a tab stop unless disabled or `tabulation` is false), Space or Enter press it. `focus`: the keyboard
// focus is on it and shown, and the caller draws `marque_focus` around what it draws.
struct Zone {
  bool clique = false;
  bool survole = false;
  bool focus = false;
};
Zone zone_cliquable(const char* id, ImVec2 taille, bool tabulation = true);
// The keyboard focus mark: a 2-point ring in the accent colour (the style's navigation colour), 2 points
// outside the rectangle, its corners rounded by `rayon` pixels plus the gap; or along its inner edge when
// not `exterieur` (a row clipped to its own rectangle).
void marque_focus(ImVec2 a, ImVec2 b, float rayon, bool exterieur = true);
// The item just drawn has the keyboard focus, shown (the mouse hides it until the keyboard is used again).
bool focus_clavier_visible();
// The mouse is over the item just drawn (the toolkit also counts the keyboard's focus as hovering; hover
// effects and the pointing hand follow the mouse only).
bool survol_souris();
// Enter (or the keypad's) went down this frame.
bool entree_pressee();
// Enter on the line just drawn in an open drop-down list, which shows the focus: the line is chosen and
// the list closes (Space and the mouse choose through the toolkit).
bool choisie_au_clavier();
// Keyboard handling around each frame of the toolkit: after its new frame (Tab from the item that shows
// the focus goes to the next tab stop, and shows the focus), and at the end of the frame.
void debut_trame_clavier();
void fin_trame_clavier();
// The second click of a double-click acts only where the first one did. `vue` tells what the window shows
// (its screen and modal). Before anything is drawn: the press of the mouse's main button that the toolkit
// counts as the second (or later) click of a double-click is dropped when the first click changed the
// view and it has not come back. After the frame is drawn: a view changed while the first click is held
// or released is noted. A card or a button double-clicked would otherwise act, through its second click,
// on whatever the new screen or modal has under the pointer. A press that comes when the view changed
// since the last frame's end (a worker's answer) is dropped as well: it was aimed at the view before.
void filtrer_double_clic(std::uint32_t vue);
void suivre_vue_du_clic(std::uint32_t vue);

// Scroll bars shown only while their area is used. Before the Begin or BeginChild of a window that may
// scroll (`id` as given to it): its bar's colours from its use in the previous frame; right after that
// Begin, inside the window: those colours taken back and the bar's use noted for the next frame.
struct BarreDefilante {
  ImGuiStorage* memoire = nullptr;  // the enclosing window's
  ImGuiID cle = 0;
};
BarreDefilante avant_fenetre_defilante(const Palette& palette, const char* id);
void apres_debut_defilante(const BarreDefilante& barre);
// The bar of a list that only exists while it is used (a drop-down list): colours of an area in use, to
// take back with ImGui::PopStyleColor(couleurs_barre_poussees) once the list's window has begun.
inline constexpr int couleurs_barre_poussees = 2;
void pousser_barre_utilisee(const Palette& palette);

// Vertical space of `points` between the item above and the next one (in place of the usual spacing).
void espace(float points);

ImVec2 mesurer_texte(std::string_view texte, Famille famille = Famille::Texte, float taille = 14);
// Height of the text wrapped at `largeur` pixels.
float hauteur_texte(std::string_view texte, Famille famille, float taille, float largeur);

// One line of text (no wrapping); the toolkit's text colour when none is given.
void texte(std::string_view texte, Famille famille = Famille::Texte, float taille = 14,
           std::optional<Couleur> couleur = std::nullopt);
// French spacing for wrapped text: the space before ";", ":", "!", "?", "»" and after "«" becomes a
// non-breaking space, so a line never starts with that sign. The text is unchanged otherwise.
std::string espaces_insecables(std::string_view texte);
// Text wrapped at the right edge of the available width.
void texte_enroule(std::string_view texte, std::optional<Couleur> couleur = std::nullopt, float taille = 14,
                   Famille famille = Famille::Texte);
// Text in the bold family "gras".
void texte_gras(std::string_view texte, float taille, std::optional<Couleur> couleur = std::nullopt);
inline void texte_gras_chaine(std::string texte, float taille, std::optional<Couleur> couleur = std::nullopt) {
  texte_gras(texte, taille, couleur);
}

// The heading of a wizard screen: title in bold at 26, the subtitle (when not empty) at 13.5 in `couleur`,
// then 14 points of space.
void titre_ecran(Couleur couleur, std::string_view titre, std::string_view sous_titre);

// An icon at `points` x `points`.
void image_icone(CacheIcones& cache, std::string_view nom, Couleur couleur, float points, float trait);

// Button with a line icon and a bold label; `principal` is the filled accent style; disabled when not `actif`.
Reponse bouton_icone(const Palette& palette, CacheIcones& cache, std::string_view icone, std::string_view libelle,
                     bool principal, bool actif);
// Button of the modals: bold 14-point label, at least 36 high; `principal` white on the accent colour.
Reponse bouton_texte(const Palette& palette, std::string_view libelle, bool principal, bool actif = true);
// Full-width row of the side bar with an icon and a bold label.
Reponse bouton_navigation(const Palette& palette, CacheIcones& cache, std::string_view icone,
                          std::string_view libelle, bool selectionne);
// Check box drawn by the program; the label is cut with "…" when too long, shown whole when hovered.
Reponse case_a_cocher(const Palette& palette, bool& valeur, std::string_view libelle, bool actif);
// True when a field can edit the text and give it back unchanged around the edit: valid UTF-8 whose
// characters all lie within U+FFFF (the toolkit edits 16-bit characters: past them, an emoji came back as
// U+FFFD with a NUL byte after the text, an ill-formed byte swallowed the letters after it).
bool texte_saisissable(std::string_view texte);
// Single-line text field in a rounded frame; monospace at 16 points when `chasse_fixe`. A text that is not
// saisissable is shown read-only (selected and copied, never rewritten).
Reponse cadre_arrondi(const Palette& palette, std::string& texte, float largeur, bool chasse_fixe, bool actif,
                      std::string_view indice);
// Indented small text row (12 points) in the given colour.
Reponse ligne_etiquette_largeur(std::string_view texte, Couleur couleur);

// An embedded PNG as a texture, straight alpha; bytes that do not decode give a transparent 1 x 1 texture.
IdTexture charger_texture_png(const ChargeurTexture& charger, std::span<const unsigned char> png);
