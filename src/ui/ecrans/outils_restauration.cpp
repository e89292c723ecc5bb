/*
 * Dear ImGui helpers for the restore screens, each laying out one widget at the cursor, drawing it
 * on the current window's draw list and noting it for the trace through noter_element or
 * noter_rectangle. CarteEncadree works by scope: its constructor splits the draw list into two
 * channels and opens a group on the upper one, the caller draws the card's content, and its
 * destructor draws the fill and stroke on the lower channel once the content's height is known.
 * Every function pops the fonts, colours, style values, IDs and wrap positions it pushes before it
 * returns, so the caller's state is unchanged.
 */
#include "ui/ecrans/outils_restauration.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/temoin.h"

CarteEncadree::CarteEncadree(const Palette& palette, Couleur fond, float largeur, float marge_x, float marge_y,
                             float rayon)
    : dl_(ImGui::GetWindowDrawList()),
      coin_(ImGui::GetCursorScreenPos()),
      largeur_(largeur),
      marge_x_(marge_x),
      marge_y_(marge_y),
      rayon_(rayon),
      fond_(fond),
      bordure_(palette[Bordure]) {
  // Channel 1 takes the content and channel 0 stays free for the background, so the fill drawn
  // later in the destructor still ends up under the text.
  separateur_.Split(dl_, 2);
  separateur_.SetCurrentChannel(dl_, 1);
  // coin_ keeps the outer top-left corner for the background, while the content starts inside both
  // margins.
  ImGui::SetCursorScreenPos(ImVec2(coin_.x + marge_x_, coin_.y + marge_y_));
  ImGui::BeginGroup();
  // GetCursorPosX is window-relative, so the wrap position is too: the text wraps at the inner
  // right edge, e.g. a card 300 wide with marge_x 16 wraps 268 pixels after the content start.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + largeur_interieure());
}

CarteEncadree::~CarteEncadree() {
  // The pops undo the constructor's pushes in reverse order and must run in the same window and
  // frame.
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  // The group's rectangle gives the content's bottom, and an empty card still keeps its top
  // margin, so its height is at least twice marge_y_. Example: coin_.y 100, marge_y_ 16 and
  // content ending at 180 give bas 196.
  const float bas = std::max(ImGui::GetItemRectMax().y, coin_.y + marge_y_) + marge_y_;
  separateur_.SetCurrentChannel(dl_, 0);
  const ImVec2 fin(coin_.x + largeur_, bas);
  dl_->AddRectFilled(coin_, fin, couleur_u32(fond_), rayon_);
  dl_->AddRect(coin_, fin, couleur_u32(bordure_), rayon_, 0, pt(1));
  // Merge draws channel 0 first, so the fill and border sit beneath the content already recorded
  // on channel 1.
  separateur_.Merge(dl_);
  ImGui::SetCursorScreenPos(coin_);
  // The cursor returns to the corner and one Dummy the card's full size is submitted, so the
  // layout treats the card as a single item and continues below it.
  ImGui::Dummy(ImVec2(largeur_, bas - coin_.y));
}

Reponse lien_texte(std::string_view libelle, float taille, Couleur couleur, bool gras) {
  const Famille famille = gras ? Famille::Gras : Famille::Texte;
  ImFont* f = polices_courantes().police(famille, taille);
  const ImVec2 t = mesurer_texte(libelle, famille, taille);
  // The label's bytes form the ID, so two links with the same text in one ID scope would collide;
  // carte_import pushes an index for that reason.
  ImGui::PushID(libelle.data(), libelle.data() + libelle.size());
  Reponse r;
  // Each size is held to at least 1, so an empty label still yields a non-empty hit zone.
  const Zone zone = zone_cliquable("##lien", ImVec2(std::max(t.x, 1.0f), std::max(t.y, 1.0f)));
  r.clique = zone.clique;
  r.survole = survol_souris();
  ImGui::PopID();
  const ImVec2 a = ImGui::GetItemRectMin();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The text is drawn at the zone's top-left with the chosen font at its own size, so the glyphs
  // cover the clickable area exactly.
  dl->AddText(f, f->FontSize, a, couleur_u32(couleur), libelle.data(), libelle.data() + libelle.size());
  if (zone.focus) marque_focus(a, ImGui::GetItemRectMax(), pt(3));
  if (r.survole) {
    // The hover underline is drawn at the measured text height, the full width of the label.
    dl->AddLine(ImVec2(a.x, a.y + t.y), ImVec2(a.x + t.x, a.y + t.y), couleur_u32(couleur), pt(1));
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  noter_element(GenreTrace::Bouton, libelle);
  preciser_trace(rgba32(couleur), gras);
  noter_focus(zone.focus);
  return r;
}

void tourniquet(float points, Couleur couleur) {
  const float cote = pt(points);
  ImGui::Dummy(ImVec2(cote, cote));
  const ImVec2 a = ImGui::GetItemRectMin();
  const ImVec2 centre(a.x + cote / 2, a.y + cote / 2);
  // The start angle turns 6 radians per second and is wrapped into [0, 2π), e.g. 1.5 s gives 9 mod
  // 2π ≈ 2.72; the arc then spans three quarters of a turn.
  const float debut = static_cast<float>(std::fmod(ImGui::GetTime() * 6.0, 2 * IM_PI));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The radius is inset by 1.5 points so the 2-point stroke stays inside the square reserved by
  // Dummy.
  dl->PathArcTo(centre, cote / 2 - pt(1.5f), debut, debut + IM_PI * 1.5f, 24);
  dl->PathStroke(couleur_u32(couleur), 0, pt(2));
  noter_element(GenreTrace::Image, "tourniquet");
}

Reponse liste_deroulante(const Palette& palette, std::string_view id, std::span<const std::string> entrees,
                         std::size_t& index, float largeur) {
  Reponse r;
  // An out-of-range index, including any index into an empty list, gives an empty preview rather
  // than a bad read.
  const std::string apercu = index < entrees.size() ? entrees[index] : std::string();
  ImGui::PushID(id.data(), id.data() + id.size());
  ImGui::SetNextItemWidth(pt(largeur));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, couleur_vec4(palette[FondSaisie]));
  ImGui::PushStyleColor(ImGuiCol_Border, couleur_vec4(palette[BordureForte]));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, pt(1));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pt(8), pt(6)));
  ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);  // a tab stop, as the fields
  pousser_barre_utilisee(palette);
  // The entry drawn by the program: the toolkit's preview stops at "##" (a profile folder "Jean##2" showed as
  // "Jean", the same as "Jean##1").
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const float hauteur = ImGui::GetFrameHeight();
  const ImVec2 marge = ImGui::GetStyle().FramePadding;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImFont* f = ImGui::GetFont();
  const ImU32 teinte = ImGui::GetColorU32(ImGuiCol_Text);
  // BeginCombo gets no preview text, so the toolkit draws none and the text drawn next is the only
  // one shown.
  const bool ouverte = ImGui::BeginCombo("##liste", nullptr);
  // The clip ends one frame height short of the right edge, keeping the square arrow button clear
  // of long entries.
  const ImVec4 clip(a.x + marge.x, a.y, a.x + pt(largeur) - hauteur, a.y + hauteur);
  dl->AddText(f, f->FontSize, ImVec2(a.x + marge.x, a.y + marge.y), teinte, apercu.data(), apercu.data() + apercu.size(),
              0.0f, &clip);
  ImGui::PopItemFlag();
  ImGui::PopStyleVar(2);
  // couleurs_barre_poussees counts the colours pushed by pousser_barre_utilisee, so this pop
  // balances both pushes.
  ImGui::PopStyleColor(2 + couleurs_barre_poussees);
  r.survole = ImGui::IsItemHovered();
  noter_element(GenreTrace::Champ, apercu);
  noter_focus(focus_clavier_visible());
  if (ouverte) {
    for (std::size_t i = 0; i < entrees.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const bool choisie = i == index;
      // The selectable's visible label is empty, so an entry's text is printed verbatim by
      // TextUnformatted below; choisie_au_clavier also counts as a click.
      const bool clic = ImGui::Selectable("##entree", choisie, 0, ImVec2(0, 0)) || choisie_au_clavier();
      // The chosen line has the keyboard when the list opens (on the line itself, not on its text).
      if (choisie) ImGui::SetItemDefaultFocus();
      if (clic) {
        index = i;
        r.clique = r.change = true;
      }
      noter_element(GenreTrace::Bouton, entrees[i]);
      noter_focus(focus_clavier_visible());
      ImGui::SameLine(0, 0);
      // Stepping back by the selectable's width puts the text on top of its line rather than after
      // it.
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() - ImGui::GetItemRectSize().x);
      ImGui::TextUnformatted(entrees[i].data(), entrees[i].data() + entrees[i].size());
      ImGui::PopID();
    }
    // EndCombo is called only when BeginCombo returned true, as the toolkit requires.
    ImGui::EndCombo();
  }
  ImGui::PopID();
  return r;
}

void boite_lecture_seule(const Palette& palette, std::string_view t, float largeur, float hauteur) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 taille(pt(largeur), pt(hauteur));
  ImGui::Dummy(taille);
  const ImVec2 b(a.x + taille.x, a.y + taille.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(a, b, couleur_u32(palette[FondEncadre]), pt(8));
  dl->AddRect(a, b, couleur_u32(palette[BordureForte]), pt(8), 0, pt(1));
  ImFont* f = polices_courantes().police(Famille::Texte, 14);
  const ImVec2 mesure = mesurer_texte(t);
  // The text is centred vertically in the box and starts 8 points in from the left edge.
  const ImVec2 p(a.x + pt(8), a.y + (taille.y - mesure.y) / 2);
  const float fin = b.x - pt(8);
  ImGui::PushFont(f);
  ImGui::PushStyleColor(ImGuiCol_Text, couleur_vec4(palette[Texte]));
  // Clipped to the box, not to the line: the strokes below the baseline ('_', 'g') stay whole.
  ImGui::RenderTextEllipsis(dl, p, ImVec2(fin, b.y - pt(1)), fin, fin, t.data(), t.data() + t.size(), &mesure);
  ImGui::PopStyleColor();
  ImGui::PopFont();
  // A text cut by the box is shown whole on hover.
  if (mesure.x > fin - p.x && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(t.data(), t.data() + t.size());
    ImGui::EndTooltip();
  }
  noter_rectangle(GenreTrace::Texte, t, a, b);
}

void texte_centre_ligne(std::string_view t, float largeur, Famille famille, float taille, Couleur couleur) {
  const float l = mesurer_texte(t, famille, taille).x;
  // Free space is clamped at 0, so a line wider than the column starts at its left edge; a
  // 120-pixel line in a 200 column moves 40 right.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (largeur - l) / 2));
  texte(t, famille, taille, couleur);
}

void texte_a_puce(std::string_view t, std::optional<Couleur> couleur, float taille) {
  constexpr std::string_view puce = "•  ";
  // Only an exact "•  " prefix makes a bullet; any other text falls back to a plain wrapped
  // paragraph.
  if (!t.starts_with(puce)) {
    texte_enroule(t, couleur, taille);
    return;
  }
  const std::string_view reste = t.substr(puce.size());
  const ImVec2 debut = ImGui::GetCursorScreenPos();
  ImGui::PushFont(polices_courantes().police(Famille::Texte, taille));
  if (couleur) ImGui::PushStyleColor(ImGuiCol_Text, couleur_vec4(*couleur));
  ImGui::TextUnformatted(puce.data(), puce.data() + puce.size());
  ImGui::SameLine(0, 0);
  // Putting the rest in a group that begins after the bullet makes its wrapped lines start under
  // the first word.
  ImGui::BeginGroup();
  // The wrapping edge the caller pushed holds; else the right edge of the region.
  const bool bord_region = ImGui::GetCurrentWindowRead()->DC.TextWrapPos < 0.0f;
  if (bord_region) ImGui::PushTextWrapPos(0.0f);
  const std::string dessine = espaces_insecables(reste);
  ImGui::TextUnformatted(dessine.data(), dessine.data() + dessine.size());
  if (bord_region) ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  if (couleur) ImGui::PopStyleColor();
  ImGui::PopFont();
  // The traced rectangle runs from the bullet's start to the group's end, and the whole text with
  // its bullet is noted.
  noter_rectangle(GenreTrace::Texte, t, debut, ImGui::GetItemRectMax());
  // When no colour is given, 0 is recorded.
  preciser_trace(couleur ? rgba32(*couleur) : 0);
}
