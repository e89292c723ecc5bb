/*
 * Builds the toolkit style from a palette and sets the scroll bar colours for each use.
 * style_theme starts from the toolkit's dark or light default and overwrites its colours from the
 * palette. It then applies style_application's spacing and rounding and scales every size once by
 * `echelle`. Scroll bars get their resting colours here. Each scrolling area later calls
 * usage_barre and couleurs_barre to raise their opacity while the area or the bar is in use.
 */
#include "ui/style.h"

#include "ui/widgets.h"

namespace {

// The palette colour with its alpha replaced by `opacite`, not multiplied by it.
ImVec4 avec_opacite(Couleur c, float opacite) {
  ImVec4 v = couleur_vec4(c);
  v.w = opacite;
  return v;
}

}  // namespace

// Taking the style by value keeps every field not set here, such as the colours style_theme has
// already written.
ImGuiStyle style_application(ImGuiStyle s) {
  s.ItemSpacing = ImVec2(8, 6);
  s.FramePadding = ImVec2(14, 7);
  s.ScrollbarSize = 6;
  s.GrabMinSize = 12;
  s.ScrollbarRounding = 3;
  s.WindowRounding = 0;
  s.ChildRounding = 14;
  s.PopupRounding = 14;
  s.FrameRounding = 9;
  s.GrabRounding = 9;
  s.WindowBorderSize = 1;
  s.PopupBorderSize = 1;
  s.FrameBorderSize = 0;
  s.WindowPadding = ImVec2(24, 24);
  return s;
}

ImGuiStyle style_theme(const Palette& p, bool sombre, float echelle) {
  ImGuiStyle s;
  if (sombre)
    ImGui::StyleColorsDark(&s);
  else
    ImGui::StyleColorsLight(&s);
  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = couleur_vec4(p[Texte]);
  c[ImGuiCol_TextDisabled] = couleur_vec4(p[TexteFaible]);
  c[ImGuiCol_WindowBg] = couleur_vec4(p[FondPage]);
  // A transparent child background lets child regions show the window background behind them.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = couleur_vec4(p[FondCarte]);
  c[ImGuiCol_Border] = couleur_vec4(p[Bordure]);
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = couleur_vec4(p[Separateur]);
  c[ImGuiCol_FrameBgHovered] = couleur_vec4(p[BordureForte]);
  c[ImGuiCol_FrameBgActive] = couleur_vec4(p[BordureForte]);
  c[ImGuiCol_Button] = couleur_vec4(p[FondCarte]);
  c[ImGuiCol_ButtonHovered] = couleur_vec4(p[FondSurvol]);
  c[ImGuiCol_ButtonActive] = couleur_vec4(p[FondSurvol]);
  c[ImGuiCol_Header] = couleur_vec4(p[FondAccent]);
  c[ImGuiCol_HeaderHovered] = couleur_vec4(p[FondSurvol]);
  c[ImGuiCol_HeaderActive] = couleur_vec4(p[FondSelection]);
  c[ImGuiCol_CheckMark] = couleur_vec4(p[Accent]);
  c[ImGuiCol_SliderGrab] = couleur_vec4(p[Accent]);
  c[ImGuiCol_SliderGrabActive] = couleur_vec4(p[TexteAccent]);
  c[ImGuiCol_Separator] = couleur_vec4(p[Separateur]);
  c[ImGuiCol_SeparatorHovered] = couleur_vec4(p[BordureForte]);
  c[ImGuiCol_SeparatorActive] = couleur_vec4(p[BordureForte]);
  c[ImGuiCol_TableRowBgAlt] = couleur_vec4(p[FondEncadre]);
  c[ImGuiCol_TextSelectedBg] = couleur_vec4(p[FondAccent]);
  c[ImGuiCol_NavHighlight] = couleur_vec4(p[Accent]);  // the keyboard focus mark
  c[ImGuiCol_PlotHistogram] = couleur_vec4(p[Accent]);
  // Scroll bars: invisible at rest; each scrolling area sets them from its use (ui/widgets.h).
  const CouleursBarre repos = couleurs_barre(p, UsageBarre::Repos);
  c[ImGuiCol_ScrollbarBg] = repos.fond;
  c[ImGuiCol_ScrollbarGrab] = repos.poignee;
  c[ImGuiCol_ScrollbarGrabHovered] = avec_opacite(p[BordureForte], 1.0f);
  c[ImGuiCol_ScrollbarGrabActive] = avec_opacite(p[TexteFaible], 1.0f);
  // Black at 100/255 (about 0.39) alpha dims the window behind a modal.
  c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 100.0f / 255.0f);
  // Sizes are set before ScaleAllSizes so they are scaled exactly once; scaling twice would
  // compound, e.g. at echelle 1.5 a padding of 24 would become 54 instead of 36.
  s = style_application(s);
  s.ScaleAllSizes(echelle);
  return s;
}

// The bar outranks its area: sur_la_barre alone gives Barre whatever zone_survolee is; only (true,
// false) gives Zone and (false, false) gives Repos.
UsageBarre usage_barre(bool zone_survolee, bool sur_la_barre) {
  if (sur_la_barre) return UsageBarre::Barre;
  return zone_survolee ? UsageBarre::Zone : UsageBarre::Repos;
}

CouleursBarre couleurs_barre(const Palette& p, UsageBarre usage) {
  struct Opacites {
    float fond, poignee;
  };
  // E.g. Zone draws the background at 0.4 alpha of Separateur and the handle at 0.6 of
  // BordureForte; at rest both alphas are 0, which is what makes the bar invisible.
  const Opacites o = usage == UsageBarre::Barre  ? Opacites{0.7f, 1.0f}
                     : usage == UsageBarre::Zone ? Opacites{0.4f, 0.6f}
                                                 : Opacites{0.0f, 0.0f};
  return {avec_opacite(p[Separateur], o.fond), avec_opacite(p[BordureForte], o.poignee)};
}
