#include "ui/ecrans/accueil.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <optional>

#include "ui/actions.h"
#include "ui/ecrans/flux.h"
#include "ui/temoin.h"
#include "ui/widgets.h"

namespace {

constexpr float marge_carte = 22;

// Height of a card's content at that width: icon, title, description and button with their spaces.
float hauteur_carte(const CarteAccueil& c, float largeur) {
  const float interieur = largeur - 2 * pt(marge_carte);
  return pt(44) + pt(10) + hauteur_texte(c.titre, Famille::Gras, 18, interieur) + pt(6) +
         hauteur_texte(c.description, Famille::Texte, 14, interieur) + pt(14) + pt(36) + 2 * pt(marge_carte);
}

// One card in a box `largeur` x `hauteur` at the cursor; true when it, or its button, was clicked.
bool carte(AppMigration& app, const CarteAccueil& c, float largeur, float hauteur) {
  const Palette& p = app.palette;
  const ImVec2 taille(largeur, hauteur);
  const float marge = pt(marge_carte);
  ImGui::PushID(c.titre.data(), c.titre.data() + c.titre.size());
  ImGui::BeginGroup();
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 local = ImGui::GetCursorPos();
  // The whole frame answers clicks; the button drawn over it takes the clicks that land on it.
  // Tab goes to the card's button rather than to the card.
  const Zone zone = zone_cliquable("##carte", taille, false);
  bool choisie = zone.clique;
  ImGui::SetItemAllowOverlap();
  if (survol_souris()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  noter_element(GenreTrace::Carte, c.titre);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 b(a.x + taille.x, a.y + taille.y);
  dl->AddRectFilled(a, b, couleur_u32(p[FondCarte]), pt(14));
  dl->AddRect(a, b, couleur_u32(p[Bordure]), pt(14), 0, pt(1));
  if (zone.focus) marque_focus(a, b, pt(14));

  ImGui::SetCursorPos(ImVec2(local.x + marge, local.y + marge));
  ImGui::BeginGroup();  // each line of the content starts at the inner margin
  ImGui::PushTextWrapPos(local.x + largeur - marge);
  image_icone(app.cache_icones, c.icone, p[Accent], 44, 1.6f);
  espace(10);
  texte_enroule(c.titre, p[TexteAccent], 18, Famille::Gras);
  espace(6);
  texte_enroule(c.description, p[TexteSecondaire]);
  ImGui::PopTextWrapPos();
  espace(14);
  if (bouton_icone(p, app.cache_icones, "fleche", "Commencer", true, true).clique) choisie = true;
  ImGui::EndGroup();
  ImGui::EndGroup();
  ImGui::PopID();
  return choisie;
}

void encadre_conseils(AppMigration& app) {
  const Palette& p = app.palette;
  const float marge = pt(16);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const ImVec2 local = ImGui::GetCursorPos();
  const float largeur = ImGui::GetContentRegionAvail().x;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The frame is drawn under its content once the content's height is known.
  dl->ChannelsSplit(2);
  dl->ChannelsSetCurrent(1);
  ImGui::SetCursorPos(ImVec2(local.x + marge, local.y + marge));
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(local.x + largeur - marge);
  texte_gras("Conseils", 14);
  for (std::string_view conseil : conseils_accueil(app.sous_linux)) {
    // The bullet, then the tip, whose further lines start under its first word.
    texte("•  ", Famille::Texte, 14, p[TexteSecondaire]);
    ImGui::SameLine(0, 0);
    ImGui::BeginGroup();
    texte_enroule(conseil, p[TexteSecondaire]);
    ImGui::EndGroup();
  }
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  const float bas = ImGui::GetItemRectMax().y + marge;
  dl->ChannelsSetCurrent(0);
  dl->AddRectFilled(a, ImVec2(a.x + largeur, bas), couleur_u32(p[FondEncadre]), pt(14));
  dl->AddRect(a, ImVec2(a.x + largeur, bas), couleur_u32(p[Bordure]), pt(14), 0, pt(1));
  dl->ChannelsMerge();
  ImGui::SetCursorScreenPos(a);
  ImGui::Dummy(ImVec2(largeur, bas - a.y));
}

}  // namespace

void ecran_accueil(AppMigration& app) {
  titre_ecran(app.palette[TexteSecondaire], titre_accueil, "");
  const float largeur = pt(largeur_carte_accueil(ImGui::GetContentRegionAvail().x / pt(1)));
  // 300 points high, taller when a narrow window makes a card's text run longer: the three stay even.
  const auto cartes = cartes_accueil(app.sous_linux);
  float hauteur = pt(300);
  for (const CarteAccueil& c : cartes) hauteur = std::max(hauteur, hauteur_carte(c, largeur));
  std::optional<Parcours> choix;
  bool premiere = true;
  for (const CarteAccueil& c : cartes) {
    if (!premiere) ImGui::SameLine(0, pt(16));
    premiere = false;
    if (carte(app, c, largeur, hauteur)) choix = c.parcours;
  }
  espace(18);
  encadre_conseils(app);
  if (choix) choisir_parcours(app, *choix);
}
