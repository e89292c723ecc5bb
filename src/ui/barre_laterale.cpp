/*
 * Draws the side bar as a fixed, undecorated window pinned to the left of the work area, full
 * height and at most `largeur_barre_laterale` points wide. From the top, it shows the icon and
 * title, then the home button. Off the home screen, it shows the mode's title and one row per
 * step, marked done, current or to come by comparing the step's index with `etape_courante`. A
 * foot kept near the bottom edge holds the theme switch, the about box, the administrator line and
 * the version. Pieces drawn straight onto the draw list are noted in the frame journal by hand, so
 * tests find them like widgets.
 */
#include "ui/barre_laterale.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "plateforme/bureau.h"
#include "ui/ecrans/flux.h"
#include "ui/navigation.h"
#include "ui/temoin.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace {

// Clicking the panel must not raise it above the screen windows, hence `NoBringToFrontOnFocus`;
// `NoSavedSettings` keeps its placement out of any ini file.
constexpr ImGuiWindowFlags drapeaux_panneau = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                              ImGuiWindowFlags_NoSavedSettings |
                                              ImGuiWindowFlags_NoBringToFrontOnFocus;

// The row height is the larger of the 18-point box and the step text at 13.5 points. Done steps
// take the Succes colour, the current step is bold in TexteAccent, and steps to come use
// TexteFaible.
void ligne_etape(AppMigration& app, std::size_t i, const EtapeParcours& etape, std::size_t courante) {
  const Palette& p = app.palette;
  const EtatEtape etat = etat_etape(i, courante);
  const Couleur teinte = etat == EtatEtape::Faite      ? p[Succes]
                         : etat == EtatEtape::Courante ? p[TexteAccent]
                                                       : p[TexteFaible];
  const Famille famille = etat == EtatEtape::Courante ? Famille::Gras : Famille::Texte;
  const float hauteur = std::max(pt(18), mesurer_texte(etape.texte, famille, 13.5f).y);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // An 8-point indent is reserved with a Dummy. The box is painted straight onto the draw list at
  // `m`, so a second Dummy of box width plus 4 points reserves its space before the label.
  ImGui::Dummy(ImVec2(pt(8), hauteur));
  ImGui::SameLine(0, 0);
  const float cote = pt(18);
  const ImVec2 m(a.x + pt(8), a.y + (hauteur - cote) / 2);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (etat == EtatEtape::AVenir) {
    // Steps to come show their 1-based number centred in the box; index 2 shows "3".
    const std::string numero = std::to_string(i + 1);
    ImFont* f = polices_courantes().police(Famille::Texte, 12);
    const ImVec2 t = mesurer_texte(numero, Famille::Texte, 12);
    dl->AddText(f, f->FontSize, ImVec2(m.x + (cote - t.x) / 2, m.y + (cote - t.y) / 2), couleur_u32(teinte),
                numero.c_str());
    // The number is not a widget, so it is noted in the journal by hand as text with its box.
    noter_rectangle(GenreTrace::Texte, numero, m, ImVec2(m.x + cote, m.y + cote));
  } else {
    // A 16-point icon centred in the 18-point box of the numbers.
    const float c16 = pt(16);
    const ImVec2 i0(m.x + (cote - c16) / 2, m.y + (cote - c16) / 2);
    const char* icone = etat == EtatEtape::Faite ? "ok" : "fleche";
    dl->AddImage(icone_svg(app.cache_icones, icone, teinte, 16, 1.8f), i0, ImVec2(i0.x + c16, i0.y + c16));
    noter_rectangle(GenreTrace::Image, icone, i0, ImVec2(i0.x + c16, i0.y + c16));
    // Passes the icon's tint with the trace just noted, so a test can tell done from current by
    // colour.
    preciser_trace(rgba32(teinte));
  }
  ImGui::Dummy(ImVec2(cote + pt(4), hauteur));
  ImGui::SameLine(0, 0);
  const ImVec2 t = mesurer_texte(etape.texte, famille, 13.5f);
  // The label moves down by half of the leftover height, so a one-line label sits centred in a row
  // made taller by the box.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (hauteur - t.y) / 2);
  texte(etape.texte, famille, 13.5f, teinte);
}

}  // namespace

// The saving result is discarded: the theme switches for this run whatever happens to
// interface.json.
void basculer_theme(AppMigration& app) {
  app.theme = theme_suivant(app.theme);
  (void)enregistrer_theme(app.theme);
}

void dessiner_barre_laterale(AppMigration& app) {
  const Palette& p = app.palette;
  const ImGuiViewport* vue = ImGui::GetMainViewport();
  // The width is capped by the work area, so a narrow window is not overflowed.
  const float largeur = std::min(pt(largeur_barre_laterale), vue->WorkSize.x);
  ImGui::SetNextWindowPos(vue->WorkPos);
  ImGui::SetNextWindowSize(ImVec2(largeur, vue->WorkSize.y));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, couleur_vec4(p[FondProfond]));
  ImGui::PushStyleColor(ImGuiCol_Border, couleur_vec4(p[Bordure]));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(14), pt(18)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, pt(1));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // The name shown by the toolkit's window switcher (Ctrl+Tab).
  const char* nom = "Étapes###barre_laterale";
  // The scroll bar setup runs just before `Begin`, with its follow-up just after. The pops follow
  // `Begin` because padding, border and rounding take effect when the window begins; 3 and 2 match
  // the variables and colours pushed.
  const BarreDefilante barre = avant_fenetre_defilante(app.palette, nom);
  ImGui::Begin(nom, nullptr, drapeaux_panneau | ImGuiWindowFlags_NoScrollWithMouse);
  apres_debut_defilante(barre);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);

  // Title row.
  ImGui::Image(app.texture_icone, ImVec2(pt(38), pt(38)));
  noter_element(GenreTrace::Image, "icone");
  ImGui::SameLine();
  ImGui::BeginGroup();
  // The title block is the bold 15-point name, 2 points, and the 12-point line. The cursor moves
  // down by half of what the 38-point icon leaves, clamped at zero when the text is taller.
  const float titre_h =
      mesurer_texte("Migration", Famille::Gras, 15).y + pt(2) + mesurer_texte("Korvanet", Famille::Texte, 12).y;
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (pt(38) - titre_h) / 2));
  texte_gras("Migration", 15);
  // The second line is pulled up by the item spacing, so exactly 2 points separate it from the
  // name.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + pt(2));
  texte("Korvanet", Famille::Texte, 12, p[TexteFaible]);
  ImGui::EndGroup();
  espace(22);

  if (bouton_navigation(p, app.cache_icones, "maison", "Accueil", app.ecran == Ecran::Accueil).clique)
    revenir_accueil(app);

  if (app.ecran != Ecran::Accueil) {
    espace(14);
    texte_gras(titre_parcours(app.parcours), 11, p[TexteFaible]);
    espace(6);
    const auto etapes = etapes_parcours(app.parcours);
    const std::size_t courante = etape_courante(app.parcours, app.ecran);
    for (std::size_t i = 0; i < etapes.size(); ++i) {
      ligne_etape(app, i, etapes[i], courante);
      espace(4);
    }
  }

  // Foot, stacked from the bottom edge: version, administrator line, 4 points, "À propos", theme button.
  const bool administrateur = est_administrateur();
  const float ecart = ImGui::GetStyle().ItemSpacing.y;
  const float ligne = mesurer_texte("Version", Famille::Texte, 12).y;
  const float hauteur_pied = pt(38) * 2 + ecart + pt(4) + (administrateur ? ligne + ecart : 0.0f) + ligne;
  const float bas = ImGui::GetWindowHeight() - pt(16);
  // The cursor never moves up. When the steps already reach below `bas - hauteur_pied`, the foot
  // follows them instead of overlapping.
  ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), bas - hauteur_pied));
  const BoutonTheme bouton = bouton_theme(app.theme);
  if (bouton_navigation(p, app.cache_icones, bouton.icone, bouton.texte, false).clique) basculer_theme(app);
  // The about box opens by placing its state in `app.dialogue`; the main loop draws it from there.
  if (bouton_navigation(p, app.cache_icones, "info", "À propos", false).clique) app.dialogue = APropos{};
  espace(4);
  if (administrateur) texte(ligne_administrateur, Famille::Texte, 12, p[TexteFaible]);
  texte(ligne_version(), Famille::Texte, 12, p[TexteFaible]);
  ImGui::End();
}
