/*
 * Builds framed cards whose frame is drawn under their content. debut_cadre splits the window draw
 * list into two channels and draws the content on channel 1. fin_cadre, once the content's bottom
 * is known, paints the rounded fill and border on channel 0 and merges the channels. Each
 * debut_cadre needs its own fin_cadre in the same window, with no other channel split between
 * them. The other helpers wrap ImGui widgets in palette colours and draw their text themselves
 * rather than as labels. Each helper records what it drew with noter_element or noter_rectangle,
 * then preciser_trace and noter_focus.
 */
#include "ui/ecrans/cadres.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "ui/temoin.h"

// Keeps the corner both in screen coordinates, for the rectangles, and in window coordinates, for
// SetCursorPos. Without `largeur`, the card spans the width available at the cursor.
Cadre debut_cadre(Couleur fond, Couleur bordure, float marge_x, float marge_y, std::optional<float> largeur) {
  Cadre c;
  c.debut = ImGui::GetCursorScreenPos();
  c.local = ImGui::GetCursorPos();
  c.largeur = largeur.value_or(ImGui::GetContentRegionAvail().x);
  c.marge_x = marge_x;
  c.marge_y = marge_y;
  c.fond = fond;
  c.bordure = bordure;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Channel 1 takes the content now and channel 0 takes the frame in fin_cadre. Splitting again
  // before fin_cadre, as a nested card would, breaks the merge.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorPos(ImVec2(c.local.x + pt(marge_x), c.local.y + pt(marge_y)));
  ImGui::BeginGroup();
  // The wrap position is in window coordinates. With largeur 400 and marge_x 16 at scale 1,
  // wrapped text stops at local.x + 384.
  ImGui::PushTextWrapPos(c.local.x + c.largeur - pt(marge_x));
  // A zero-height item as wide as the content area gives the group at least that width, even when
  // the content is narrower.
  ImGui::Dummy(ImVec2(largeur_contenu(c), 0));
  return c;
}

// Clamped so that a card narrower than its two margins still gives a positive width. For example,
// 20 wide with 16-point margins gives -12, which becomes 1.
float largeur_contenu(const Cadre& c) { return std::max(c.largeur - 2 * pt(c.marge_x), 1.0f); }

void fin_cadre(const Cadre& c) {
  // Popped in the reverse order of debut_cadre's pushes.
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  // The frame's bottom is the group's bottom plus the bottom margin, and this is only known after
  // EndGroup.
  const float bas = ImGui::GetItemRectMax().y + pt(c.marge_y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Channel 0 is composited under channel 1, so the fill drawn now lies beneath the text drawn
  // earlier.
  dl->ChannelsSetCurrent(0);
  const ImVec2 b(c.debut.x + c.largeur, bas);
  dl->AddRectFilled(c.debut, b, couleur_u32(c.fond), pt(14));
  dl->AddRect(c.debut, b, couleur_u32(c.bordure), pt(14), 0, pt(1));
  dl->ChannelsMerge();
  // Returns to the top corner and places one item the size of the whole card, margins included, so
  // that the layout continues below the card.
  ImGui::SetCursorScreenPos(c.debut);
  ImGui::Dummy(ImVec2(c.largeur, bas - c.debut.y));
}

// The colours and variables are popped right after BeginChild, because the child window has
// already taken them. The height is at least 60 points.
bool debut_zone_defilante(const char* id, float hauteur, const Palette& p, ImVec2 marges) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, couleur_vec4(p[FondCarte]));
  ImGui::PushStyleColor(ImGuiCol_Border, couleur_vec4(p[Bordure]));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, pt(14));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, pt(1));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(marges.x), pt(marges.y)));
  // NavFlattened: Tab and the arrows go through the zone's widgets as through those around it.
  const BarreDefilante barre = avant_fenetre_defilante(p, id);
  // BeginChild may return false when the zone is clipped, yet fin_zone_defilante must still
  // follow, since EndChild pairs with every BeginChild.
  const bool visible = ImGui::BeginChild(id, ImVec2(0, std::max(hauteur, pt(60))), true,
                                         ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NavFlattened);
  apres_debut_defilante(barre);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
  return visible;
}

void fin_zone_defilante() { ImGui::EndChild(); }

// An invisible zone the size of the bold text takes the clicks, then the text is painted at the
// zone's corner. The size is at least 1×1 so that an empty label still makes an item.
Reponse bouton_lien(std::string_view libelle, float taille, Couleur couleur) {
  const ImVec2 t = mesurer_texte(libelle, Famille::Gras, taille);
  // The label bytes form the ID scope, so links with different labels in one window don't share
  // "##lien". Identical labels need an outer PushID, as the category loop of screen 2 provides.
  ImGui::PushID(libelle.data(), libelle.data() + libelle.size());
  Reponse r;
  const Zone zone = zone_cliquable("##lien", ImVec2(std::max(t.x, 1.0f), std::max(t.y, 1.0f)));
  r.clique = zone.clique;
  r.survole = survol_souris();
  ImGui::PopID();
  // The text is drawn with the font's own size after the zone exists, so it is never read as an
  // ImGui label or ID.
  ImFont* f = polices_courantes().police(Famille::Gras, taille);
  ImGui::GetWindowDrawList()->AddText(f, f->FontSize, ImGui::GetItemRectMin(), couleur_u32(couleur), libelle.data(),
                                      libelle.data() + libelle.size());
  if (zone.focus) marque_focus(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), pt(3));
  if (r.survole) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  noter_element(GenreTrace::Bouton, libelle);
  preciser_trace(rgba32(couleur), true);
  noter_focus(zone.focus);
  return r;
}

// The text is measured on one unwrapped line, then exactly `largeur` pixels (at least 1) by its
// height are reserved. Text that fits is drawn as it is; longer text goes through ImGui's ellipsis
// renderer.
void texte_tronque(std::string_view t, float largeur, Famille famille, float taille, std::optional<Couleur> couleur) {
  ImFont* f = polices_courantes().police(famille, taille);
  const ImVec2 dim = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, t.data(), t.data() + t.size());
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const float l = std::max(largeur, 1.0f);
  ImGui::Dummy(ImVec2(l, dim.y));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Without an explicit colour, the current style's text colour is used.
  const ImU32 teinte = couleur ? couleur_u32(*couleur) : ImGui::GetColorU32(ImGuiCol_Text);
  if (dim.x <= l) {
    dl->AddText(f, f->FontSize, a, teinte, t.data(), t.data() + t.size());
  } else {
    // RenderTextEllipsis reads the current font and text colour, so both are pushed for its call
    // only.
    ImGui::PushFont(f);
    ImGui::PushStyleColor(ImGuiCol_Text, teinte);
    // Cut at the right only: clipped to the line, the strokes below the baseline ('_', 'g') were lost.
    ImGui::RenderTextEllipsis(dl, a, ImVec2(a.x + l, dl->GetClipRectMax().y), a.x + l, a.x + l, t.data(),
                              t.data() + t.size(), &dim);
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  // The whole text, uncut, is recorded with the reserved rectangle. A colour of 0 is recorded when
  // none is given.
  noter_rectangle(GenreTrace::Texte, t, a, ImVec2(a.x + l, a.y + dim.y));
  preciser_trace(couleur ? rgba32(*couleur) : 0, famille == Famille::Gras);
}

// With 300 pixels available and a 120-pixel text, the cursor moves 180 to the right. A text wider
// than the space is not moved and starts at the cursor.
void texte_a_droite(std::string_view t, Famille famille, float taille, std::optional<Couleur> couleur) {
  const float l = mesurer_texte(t, famille, taille).x;
  const float reste = ImGui::GetContentRegionAvail().x;
  if (reste > l) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + reste - l);
  texte(t, famille, taille, couleur);
}

// BeginCombo gets a null preview, so ImGui draws no text in the frame. The preview is painted
// afterwards at the saved corner `a`. Only when this returns true may the caller add lines and
// call EndCombo.
bool liste_deroulante(const char* id, float largeur, const Palette& p, std::string_view apercu) {
  const ImVec2 a = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::SetNextItemWidth(largeur);
  // Four frame and button colours, the border and the popup background make six colours, popped
  // together with those pousser_barre_utilisee pushed.
  for (ImGuiCol c : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_Button, ImGuiCol_ButtonHovered})
    ImGui::PushStyleColor(c, couleur_vec4(p[FondSaisie]));
  ImGui::PushStyleColor(ImGuiCol_Border, couleur_vec4(p[BordureForte]));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, couleur_vec4(p[FondCarte]));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, pt(1));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, pt(8));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(pt(8), pt(7)));
  const float hauteur = ImGui::GetFrameHeight();
  const float marge = ImGui::GetStyle().FramePadding.x;
  ImGui::PushItemFlag(ImGuiItemFlags_Inputable, true);  // a tab stop, as the fields
  pousser_barre_utilisee(p);
  // PopupBg must still be pushed here, because the popup window starts inside BeginCombo.
  const bool ouvert = ImGui::BeginCombo(id, nullptr, ImGuiComboFlags_HeightLarge);
  const bool focus = focus_clavier_visible();
  ImGui::PopItemFlag();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(6 + couleurs_barre_poussees);
  ImFont* f = polices_courantes().police(Famille::Texte, 14);
  // The clip ends a frame-height before the right edge, which leaves the square arrow button
  // clear. It starts after the left padding.
  const ImVec4 clip(a.x + marge, a.y, a.x + largeur - hauteur, a.y + hauteur);
  // The text is centred vertically: (frame height − font size) / 2 below the top.
  dl->AddText(f, f->FontSize, ImVec2(a.x + marge, a.y + (hauteur - f->FontSize) / 2), ImGui::GetColorU32(ImGuiCol_Text),
              apercu.data(), apercu.data() + apercu.size(), 0.0f, &clip);
  noter_rectangle(GenreTrace::Champ, apercu, a, ImVec2(a.x + largeur, a.y + hauteur));
  noter_focus(focus);
  return ouvert;
}

// Every line uses the same "##ligne" ID, so the caller pushes a distinct ID around each one. A
// click counts by mouse or through choisie_au_clavier.
bool ligne_liste(std::string_view libelle, bool choisie) {
  const ImVec2 b = ImGui::GetCursorScreenPos();
  const bool clic = ImGui::Selectable("##ligne", choisie) || choisie_au_clavier();
  // The chosen line has the keyboard when the list opens.
  if (choisie) ImGui::SetItemDefaultFocus();
  const bool focus = focus_clavier_visible();
  // The cursor goes back to the line's start so the label is drawn over the selectable rather than
  // beside it.
  ImGui::SameLine(0, 0);
  ImGui::SetCursorScreenPos(b);
  // TextUnformatted keeps characters such as '%' in a folder name from being read as format codes.
  ImGui::TextUnformatted(libelle.data(), libelle.data() + libelle.size());
  noter_rectangle(GenreTrace::Bouton, libelle, b, ImGui::GetItemRectMax());
  noter_focus(focus);
  return clic;
}
