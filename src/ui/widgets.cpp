#include "ui/widgets.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "socle/utf8.h"
#include "ui/style.h"
#include "ui/temoin.h"

namespace {

ImFont* police(Famille famille, float taille) { return polices_courantes().police(famille, taille); }

ImVec2 taille_texte(ImFont* f, std::string_view t) {
  if (!f) return {0, 0};
  return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, t.data(), t.data() + t.size());
}

void dessiner_texte(ImDrawList* dl, ImFont* f, ImVec2 pos, ImU32 couleur, std::string_view t) {
  if (!f) return;
  dl->AddText(f, f->FontSize, pos, couleur, t.data(), t.data() + t.size());
}

// The pointing hand over a hovered control.
void main_si_survole(bool survole) {
  if (survole) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

// Per thread and toolkit context: the item with the keyboard focus was drawn in the last frame.
struct FocusDerniereTrame {
  const ImGuiContext* contexte = nullptr;
  bool vivant = false;
};

FocusDerniereTrame& focus_derniere_trame() {
  thread_local FocusDerniereTrame f;
  return f;
}

// Per thread and toolkit context: what the window showed at the last single press, and whether that
// click changed it.
struct VueDuClic {
  const ImGuiContext* contexte = nullptr;
  std::uint32_t vue = 0;
  bool changee = false;
};

// Per thread: what the window showed at the end of the last frame, in which toolkit context.
struct VueMontree {
  const ImGuiContext* contexte = nullptr;
  std::uint32_t vue = 0;
};

VueMontree& vue_montree() {
  thread_local VueMontree v;
  return v;
}

VueDuClic& vue_du_clic() {
  thread_local VueDuClic v;
  return v;
}

}  // namespace

Zone zone_cliquable(const char* id_texte, ImVec2 taille, bool tabulation) {
  ImGuiWindow* fenetre = ImGui::GetCurrentWindow();
  const ImGuiID id = fenetre->GetID(id_texte);
  const ImRect cadre(fenetre->DC.CursorPos,
                     ImVec2(fenetre->DC.CursorPos.x + std::max(taille.x, 1.0f), fenetre->DC.CursorPos.y + std::max(taille.y, 1.0f)));
  ImGui::ItemSize(cadre.GetSize());
  // Inputable: a tab stop of the toolkit (the other items are reached by the arrows only).
  if (!ImGui::ItemAdd(cadre, id, nullptr, tabulation ? ImGuiItemFlags_Inputable : ImGuiItemFlags_None)) return {};
  Zone z;
  bool tenu = false;
  z.clique = ImGui::ButtonBehavior(cadre, id, &z.survole, &tenu);
  z.focus = focus_clavier_visible();
  const bool inactif = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
  if (z.focus && !inactif && entree_pressee()) z.clique = true;
  return z;
}

void marque_focus(ImVec2 a, ImVec2 b, float rayon, bool exterieur) {
  const float trait = pt(2), ecart = exterieur ? pt(2) + trait / 2 : -trait / 2;
  ImGui::GetWindowDrawList()->AddRect(ImVec2(a.x - ecart, a.y - ecart), ImVec2(b.x + ecart, b.y + ecart),
                                      ImGui::GetColorU32(ImGuiCol_NavHighlight), rayon + ecart, 0, trait);
}

bool survol_souris() { return ImGui::IsItemHovered() && !GImGui->NavDisableMouseHover; }

bool focus_clavier_visible() {
  const ImGuiContext& g = *GImGui;
  return g.NavId != 0 && g.NavId == g.LastItemData.ID && !g.NavDisableHighlight;
}

bool entree_pressee() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

bool choisie_au_clavier() {
  if (!focus_clavier_visible() || !entree_pressee()) return false;
  ImGui::CloseCurrentPopup();
  return true;
}

void debut_trame_clavier() {
  ImGuiContext& g = *GImGui;
  FocusDerniereTrame& f = focus_derniere_trame();
  const bool vivant = f.contexte == &g && f.vivant;
  if (!g.NavMoveSubmitted || !(g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) return;
  // The toolkit tabs from the focused item only while one is active (a text being edited); from a button
  // or a check box that shows the focus it would start again at the first tab stop.
  if (g.NavTabbingDir == 0 && g.NavId != 0 && !g.NavDisableHighlight && vivant) g.NavTabbingDir = +1;
  g.NavDisableHighlight = false;
  g.NavDisableMouseHover = true;
}

namespace {

// The main button's press is dropped: neither a press nor a double-click for any item, nothing becomes
// active, so its release clicks nothing.
void abandonner_clic(ImGuiContext& g) {
  g.IO.MouseClicked[0] = false;
  g.IO.MouseDoubleClicked[0] = false;
  g.IO.MouseClickedCount[0] = 0;
}

}  // namespace

void filtrer_double_clic(std::uint32_t vue) {
  ImGuiContext& g = *GImGui;
  VueDuClic& v = vue_du_clic();
  if (!g.IO.MouseClicked[0]) return;
  const VueMontree& montree = vue_montree();
  if (montree.contexte == &g && montree.vue != vue) {
    // The view changed since the last frame without a click (a worker's answer): the press was aimed at
    // what the window showed before.
    abandonner_clic(g);
    return;
  }
  if (g.IO.MouseClickedCount[0] <= 1 || v.contexte != &g) {
    v = {&g, vue, false};
    return;
  }
  if (!v.changee || v.vue == vue) return;
  abandonner_clic(g);
}

void suivre_vue_du_clic(std::uint32_t vue) {
  const ImGuiContext& g = *GImGui;
  vue_montree() = {&g, vue};
  VueDuClic& v = vue_du_clic();
  if (v.contexte != &g || !(g.IO.MouseDown[0] || g.IO.MouseReleased[0])) return;
  if (vue != v.vue) v.changee = true;
}

void fin_trame_clavier() {
  const ImGuiContext& g = *GImGui;
  focus_derniere_trame() = {&g, g.NavId != 0 && g.NavIdIsAlive};
}

ImU32 couleur_u32(Couleur c) {
  const float alpha = ImGui::GetCurrentContext() ? ImGui::GetStyle().Alpha : 1.0f;
  return IM_COL32(c.r, c.g, c.b, static_cast<int>(c.a * alpha + 0.5f));
}

ImVec4 couleur_vec4(Couleur c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }

void espace(float points) {
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(points) - ImGui::GetStyle().ItemSpacing.y);
}

ImVec2 mesurer_texte(std::string_view t, Famille famille, float taille) {
  return taille_texte(police(famille, taille), t);
}

float hauteur_texte(std::string_view t, Famille famille, float taille, float largeur) {
  ImFont* f = police(famille, taille);
  return f->CalcTextSizeA(f->FontSize, FLT_MAX, largeur, t.data(), t.data() + t.size()).y;
}

void texte(std::string_view t, Famille famille, float taille, std::optional<Couleur> couleur) {
  ImGui::PushFont(police(famille, taille));
  if (couleur) ImGui::PushStyleColor(ImGuiCol_Text, couleur_vec4(*couleur));
  ImGui::TextUnformatted(t.data(), t.data() + t.size());
  if (couleur) ImGui::PopStyleColor();
  ImGui::PopFont();
  noter_element(GenreTrace::Texte, t);
  preciser_trace(couleur ? rgba32(*couleur) : 0, famille == Famille::Gras);
}

std::string espaces_insecables(std::string_view t) {
  constexpr std::string_view insecable = "\u00A0";
  std::string r;
  r.reserve(t.size() + 8);
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == ' ') {
      const std::string_view suite = t.substr(i + 1);
      const bool avant_signe = suite.starts_with(";") || suite.starts_with(":") || suite.starts_with("!") ||
                               suite.starts_with("?") || suite.starts_with("»");
      if (avant_signe || r.ends_with("«")) {
        r += insecable;
        continue;
      }
    }
    r += t[i];
  }
  return r;
}

void texte_enroule(std::string_view t, std::optional<Couleur> couleur, float taille, Famille famille) {
  ImGui::PushFont(police(famille, taille));
  if (couleur) ImGui::PushStyleColor(ImGuiCol_Text, couleur_vec4(*couleur));
  // A wrapping edge pushed by the caller holds; otherwise the right edge of the region.
  const bool bord_region = ImGui::GetCurrentWindowRead()->DC.TextWrapPos < 0.0f;
  if (bord_region) ImGui::PushTextWrapPos(0.0f);
  const std::string dessine = espaces_insecables(t);
  ImGui::TextUnformatted(dessine.data(), dessine.data() + dessine.size());
  if (bord_region) ImGui::PopTextWrapPos();
  if (couleur) ImGui::PopStyleColor();
  ImGui::PopFont();
  noter_element(GenreTrace::Texte, t);
  preciser_trace(couleur ? rgba32(*couleur) : 0, famille == Famille::Gras);
}

void texte_gras(std::string_view t, float taille, std::optional<Couleur> couleur) {
  texte(t, Famille::Gras, taille, couleur);
}

void titre_ecran(Couleur couleur, std::string_view titre, std::string_view sous_titre) {
  texte_gras(titre, 26);
  if (!sous_titre.empty()) texte_enroule(sous_titre, couleur, 13.5f);
  espace(14);
}

void image_icone(CacheIcones& cache, std::string_view nom, Couleur couleur, float points, float trait) {
  ImGui::Image(icone_svg(cache, nom, couleur, points, trait), ImVec2(pt(points), pt(points)));
  noter_element(GenreTrace::Image, nom);
  preciser_trace(rgba32(couleur));
}

Reponse bouton_icone(const Palette& palette, CacheIcones& cache, std::string_view icone, std::string_view libelle,
                     bool principal, bool actif) {
  ImFont* f = police(Famille::Gras, 14);
  const ImVec2 t = taille_texte(f, libelle);
  const float cote_icone = pt(18), marge_x = pt(14), marge_y = pt(7), ecart = pt(8);
  const ImVec2 taille(marge_x * 2 + cote_icone + ecart + t.x,
                      std::max(pt(36), marge_y * 2 + std::max(cote_icone, t.y)));

  ImGui::PushID(libelle.data(), libelle.data() + libelle.size());
  ImGui::BeginDisabled(!actif);
  Reponse r;
  const Zone z = zone_cliquable("##bouton", taille);
  r.clique = z.clique;
  r.survole = survol_souris();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Couleur fond = principal ? palette[actif ? Accent : BordureAccent] : palette[FondCarte];
  dl->AddRectFilled(a, b, couleur_u32(fond), pt(9));
  if (!principal)
    dl->AddRect(a, b, couleur_u32(palette[r.survole ? BordureForte : Bordure]), pt(9), 0, pt(1));
  else if (r.survole)
    dl->AddRect(a, b, couleur_u32(palette[TexteAccent]), pt(9), 0, pt(1));
  const Couleur teinte_icone = principal ? blanc : palette[actif ? TexteSecondaire : TexteFaible];
  const Couleur teinte_texte =
      principal ? (actif ? blanc : depuis_hex(0xF3F6FB)) : palette[actif ? Texte : TexteFaible];
  const float y_icone = a.y + (taille.y - cote_icone) / 2;
  dl->AddImage(icone_svg(cache, icone, teinte_icone, 18, 1.8f), ImVec2(a.x + marge_x, y_icone),
               ImVec2(a.x + marge_x + cote_icone, y_icone + cote_icone), ImVec2(0, 0), ImVec2(1, 1),
               couleur_u32(blanc));
  dessiner_texte(dl, f, ImVec2(a.x + marge_x + cote_icone + ecart, a.y + (taille.y - t.y) / 2),
                 couleur_u32(teinte_texte), libelle);
  if (z.focus) marque_focus(a, b, pt(9));
  ImGui::EndDisabled();
  ImGui::PopID();
  main_si_survole(r.survole && actif);
  noter_element(GenreTrace::Bouton, libelle, actif);
  noter_focus(z.focus);
  return r;
}

Reponse bouton_texte(const Palette& palette, std::string_view libelle, bool principal, bool actif) {
  ImFont* f = police(Famille::Gras, 14);
  const ImVec2 t = taille_texte(f, libelle);
  const ImVec2 taille(t.x + pt(14) * 2, std::max(pt(36), t.y + pt(7) * 2));
  ImGui::PushID(libelle.data(), libelle.data() + libelle.size());
  ImGui::BeginDisabled(!actif);
  Reponse r;
  const Zone z = zone_cliquable("##bouton", taille);
  r.clique = z.clique;
  r.survole = survol_souris();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (principal) {
    dl->AddRectFilled(a, b, couleur_u32(palette[r.survole ? TexteAccent : Accent]), pt(9));
  } else {
    dl->AddRectFilled(a, b, couleur_u32(palette[r.survole ? FondSurvol : FondCarte]), pt(9));
    dl->AddRect(a, b, couleur_u32(palette[Bordure]), pt(9), 0, pt(1));
  }
  dessiner_texte(dl, f, ImVec2(a.x + (taille.x - t.x) / 2, a.y + (taille.y - t.y) / 2),
                 couleur_u32(principal ? blanc : palette[Texte]), libelle);
  if (z.focus) marque_focus(a, b, pt(9));
  ImGui::EndDisabled();
  ImGui::PopID();
  main_si_survole(r.survole && actif);
  noter_element(GenreTrace::Bouton, libelle, actif);
  noter_focus(z.focus);
  return r;
}

Reponse bouton_navigation(const Palette& palette, CacheIcones& cache, std::string_view icone,
                          std::string_view libelle, bool selectionne) {
  const ImVec2 taille(std::max(ImGui::GetContentRegionAvail().x, pt(1)), pt(38));
  ImGui::PushID(libelle.data(), libelle.data() + libelle.size());
  Reponse r;
  const Zone z = zone_cliquable("##navigation", taille);
  r.clique = z.clique;
  r.survole = survol_souris();
  ImGui::PopID();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (selectionne)
    dl->AddRectFilled(a, b, couleur_u32(palette[FondSelection]), pt(9));
  else if (r.survole)
    dl->AddRectFilled(a, b, couleur_u32(palette[FondAttenue]), pt(9));
  const Couleur contenu = selectionne ? palette[TexteAccent] : palette[r.survole ? Texte : TexteSecondaire];
  const float milieu = (a.y + b.y) / 2;
  const float cote = pt(18);
  dl->AddImage(icone_svg(cache, icone, contenu, 18, 1.8f), ImVec2(a.x + pt(22) - cote / 2, milieu - cote / 2),
               ImVec2(a.x + pt(22) + cote / 2, milieu + cote / 2), ImVec2(0, 0), ImVec2(1, 1), couleur_u32(blanc));
  ImFont* f = police(Famille::Gras, 14);
  dessiner_texte(dl, f, ImVec2(a.x + pt(40), milieu - taille_texte(f, libelle).y / 2), couleur_u32(contenu), libelle);
  if (z.focus) marque_focus(a, b, pt(9));
  main_si_survole(r.survole);
  noter_element(GenreTrace::Navigation, libelle, true, selectionne);
  noter_focus(z.focus);
  return r;
}

Reponse case_a_cocher(const Palette& palette, bool& valeur, std::string_view libelle, bool actif) {
  ImFont* f = police(Famille::Texte, 14);
  const ImVec2 t = taille_texte(f, libelle);
  const float disponible = ImGui::GetContentRegionAvail().x;
  const ImVec2 taille(std::max(std::min(t.x + pt(30), disponible), pt(20)), pt(26));
  ImGui::PushID(libelle.data(), libelle.data() + libelle.size());
  Reponse r;
  const Zone z = zone_cliquable("##case", taille);
  const bool clic = z.clique;
  r.survole = survol_souris();
  ImGui::PopID();
  if (actif && clic) {
    valeur = !valeur;
    r.clique = r.change = true;
  }
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 c0(a.x + pt(1), (a.y + b.y) / 2 - pt(9));
  const ImVec2 c1(c0.x + pt(18), c0.y + pt(18));
  if (valeur) {
    dl->AddRectFilled(c0, c1, couleur_u32(palette[actif ? Accent : BordureForte]), pt(5));
    const ImVec2 points[] = {ImVec2(c0.x + pt(4.5f), c0.y + pt(9.5f)), ImVec2(c0.x + pt(7.8f), c0.y + pt(13.5f)),
                             ImVec2(c0.x + pt(14), c0.y + pt(5))};
    dl->AddPolyline(points, 3, couleur_u32(blanc), 0, pt(2.2f));
  } else {
    dl->AddRectFilled(c0, c1, couleur_u32(palette[FondSaisie]), pt(5));
    dl->AddRect(c0, c1, couleur_u32(palette[actif && r.survole ? Accent : BordureForte]), pt(5), 0, pt(1));
  }
  const float largeur_max = std::max(disponible - pt(28), pt(20));
  const ImVec2 p(a.x + pt(28), (a.y + b.y) / 2 - t.y / 2);
  const ImU32 teinte = couleur_u32(palette[actif ? Texte : TexteFaible]);
  if (t.x <= largeur_max) {
    dessiner_texte(dl, f, p, teinte, libelle);
  } else {
    ImGui::PushFont(f);
    ImGui::PushStyleColor(ImGuiCol_Text, teinte);
    // Cut at the right only: clipped to the line, the strokes below the baseline ('_', 'g') were lost.
    ImGui::RenderTextEllipsis(dl, p, ImVec2(p.x + largeur_max, dl->GetClipRectMax().y), p.x + largeur_max,
                              p.x + largeur_max, libelle.data(), libelle.data() + libelle.size(), &t);
    ImGui::PopStyleColor();
    ImGui::PopFont();
  }
  // Inside the row's height (a row may be clipped to it), a little past its end, clear of the label.
  if (z.focus) marque_focus(a, ImVec2(b.x + pt(6), b.y), pt(5), false);
  if (r.survole && t.x > largeur_max + pt(30)) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(libelle.data(), libelle.data() + libelle.size());
    ImGui::EndTooltip();
  }
  main_si_survole(r.survole && actif);
  noter_rectangle(GenreTrace::Case, libelle, a, b, actif, valeur);
  noter_focus(z.focus);
  return r;
}

bool texte_saisissable(std::string_view texte) {
  for (std::size_t i = 0; i < texte.size();) {
    const std::int32_t c = lire_point_utf8(texte, i);
    if (c < 0 || c > 0xFFFF) return false;
  }
  return true;
}

Reponse cadre_arrondi(const Palette& palette, std::string& texte_champ, float largeur, bool chasse_fixe, bool actif,
                      std::string_view indice) {
  ImFont* f = chasse_fixe ? police(Famille::Mono, 16) : police(Famille::Texte, 14);
  const float marge_x = pt(8), marge_y = pt(5), marge_champ = pt(2);
  const float hauteur_champ = (f ? f->FontSize : pt(14)) + marge_champ * 2;
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 taille(pt(largeur) + marge_x * 2, hauteur_champ + marge_y * 2);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::BeginDisabled(!actif);
  dl->AddRectFilled(a, ImVec2(a.x + taille.x, a.y + taille.y), couleur_u32(palette[actif ? FondSaisie : FondEncadre]),
                    pt(8));
  dl->AddRect(a, ImVec2(a.x + taille.x, a.y + taille.y), couleur_u32(palette[BordureForte]), pt(8), 0, pt(1));
  ImGui::SetCursorScreenPos(ImVec2(a.x + marge_x, a.y + marge_y));
  ImGui::PushFont(f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
  // The field's own focus mark is the frame's, drawn below.
  ImGui::PushStyleColor(ImGuiCol_NavHighlight, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(marge_champ, marge_champ));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::SetNextItemWidth(pt(largeur));
  const std::string indice_texte(indice);
  ImGui::PushID(&texte_champ);
  Reponse r;
  const ImGuiInputTextFlags lecture = texte_saisissable(texte_champ) ? 0 : ImGuiInputTextFlags_ReadOnly;
  r.change = ImGui::InputTextWithHint("##champ", indice_texte.c_str(), &texte_champ, lecture);
  r.survole = survol_souris();
  const bool focus = actif && (ImGui::IsItemActive() || focus_clavier_visible());
  ImGui::PopID();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(4);
  ImGui::PopFont();
  if (focus) marque_focus(a, ImVec2(a.x + taille.x, a.y + taille.y), pt(8));
  ImGui::EndDisabled();
  noter_rectangle(GenreTrace::Champ, texte_champ.empty() ? indice : std::string_view(texte_champ), a,
                  ImVec2(a.x + taille.x, a.y + taille.y), actif);
  noter_focus(focus);
  ImGui::SetCursorScreenPos(a);
  ImGui::Dummy(taille);
  return r;
}

Reponse ligne_etiquette_largeur(std::string_view t, Couleur couleur) {
  const float hauteur = ImGui::GetFrameHeight();
  const ImVec2 a = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(pt(28), hauteur));
  ImGui::SameLine(0, 0);
  ImGui::BeginGroup();
  ImGui::PushFont(police(Famille::Texte, 12));
  ImGui::PushStyleColor(ImGuiCol_Text, couleur_vec4(couleur));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(t.data(), t.data() + t.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::PopFont();
  ImGui::EndGroup();
  Reponse r;
  r.survole = survol_souris();
  noter_rectangle(GenreTrace::Texte, t, a, ImGui::GetItemRectMax());
  return r;
}

IdTexture charger_texture_png(const ChargeurTexture& charger, std::span<const unsigned char> png) {
  std::optional<ImageRgba> image = decoder_png(png);
  if (!image) image = ImageRgba{1, 1, {0, 0, 0, 0}};
  return charger ? charger(*image) : IdTexture{};
}

namespace {

void pousser_barre(const Palette& p, UsageBarre usage) {
  const CouleursBarre c = couleurs_barre(p, usage);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, c.fond);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, c.poignee);
}

}  // namespace

BarreDefilante avant_fenetre_defilante(const Palette& p, const char* id) {
  BarreDefilante b{ImGui::GetStateStorage(), ImHashStr("##barre", 0, ImGui::GetID(id))};
  pousser_barre(p, static_cast<UsageBarre>(b.memoire->GetInt(b.cle, 0)));
  return b;
}

void apres_debut_defilante(const BarreDefilante& b) {
  ImGui::PopStyleColor(couleurs_barre_poussees);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  bool sur_la_barre = false;
  if (w->ScrollbarY)
    sur_la_barre = ImGui::GetWindowScrollbarRect(w, ImGuiAxis_Y).Contains(ImGui::GetIO().MousePos) ||
                   ImGui::GetActiveID() == ImGui::GetWindowScrollbarID(w, ImGuiAxis_Y);
  const bool zone =
      ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  b.memoire->SetInt(b.cle, static_cast<int>(usage_barre(zone, sur_la_barre)));
}

void pousser_barre_utilisee(const Palette& p) { pousser_barre(p, UsageBarre::Zone); }
