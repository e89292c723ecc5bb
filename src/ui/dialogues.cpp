#include "ui/dialogues.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "commun/texte.h"
#include "ui/navigation.h"
#include "ui/temoin.h"
#include "ui/widgets.h"

namespace {

constexpr ImGuiWindowFlags drapeaux_modale = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;

// One popup id per content, so that a new modal replaces the one on screen.
std::string identifiant(const Modale& m) {
  std::string cle = std::to_string(m.index());
  if (const auto* a = std::get_if<Avis>(&m)) cle += a->message;
  if (const auto* d = std::get_if<Dialogue>(&m))
    cle += d->titre + '\x1f' + d->message + '\x1f' + d->bouton + '\x1f' + d->bouton_secondaire.value_or("");
  return fmt::format("##modale{:x}", std::hash<std::string>{}(cle));
}

// Lines of `texte` broken to fit `largeur` pixels in that font (explicit line breaks kept).
std::vector<std::string_view> lignes_enroulees(ImFont* f, std::string_view texte, float largeur) {
  std::vector<std::string_view> lignes;
  const char* debut = texte.data();
  const char* fin = texte.data() + texte.size();
  while (debut < fin) {
    const char* coupe = f->CalcWordWrapPositionA(1.0f, debut, fin, largeur);
    if (coupe == debut) ++coupe;  // a word wider than the line: at least one byte
    const char* ligne_fin = coupe;
    while (ligne_fin > debut && (ligne_fin[-1] == ' ' || ligne_fin[-1] == '\n')) --ligne_fin;
    lignes.emplace_back(debut, static_cast<std::size_t>(ligne_fin - debut));
    debut = coupe;
    while (debut < fin && *debut == ' ') ++debut;
    if (debut < fin && *debut == '\n') ++debut;
  }
  return lignes;
}

// Text centred in a column `largeur` wide that starts at the cursor, broken into lines.
void texte_centre(std::string_view t, float largeur, Famille famille, float taille, std::optional<Couleur> couleur) {
  ImFont* f = polices_courantes().police(famille, taille);
  const float x0 = ImGui::GetCursorPosX();
  const ImVec2 debut = ImGui::GetCursorScreenPos();
  ImGui::PushFont(f);
  if (couleur) ImGui::PushStyleColor(ImGuiCol_Text, couleur_vec4(*couleur));
  for (std::string_view ligne : lignes_enroulees(f, t, largeur)) {
    const float l = f->CalcTextSizeA(f->FontSize, FLT_MAX, 0, ligne.data(), ligne.data() + ligne.size()).x;
    ImGui::SetCursorPosX(x0 + std::max(0.0f, (largeur - l) / 2));
    ImGui::TextUnformatted(ligne.data(), ligne.data() + ligne.size());
  }
  if (couleur) ImGui::PopStyleColor();
  ImGui::PopFont();
  noter_rectangle(GenreTrace::Texte, t, debut, ImVec2(debut.x + largeur, ImGui::GetItemRectMax().y));
}

// Width of the content: the widest of the line texts and the buttons, at most `maximum`.
float largeur_contenu(float maximum, std::initializer_list<float> largeurs) {
  float l = 0;
  for (float x : largeurs) l = std::max(l, x);
  return std::min(l, maximum);
}

float largeur_bouton(std::string_view libelle) { return mesurer_texte(libelle, Famille::Gras, 14).x + pt(28); }

// Buttons laid out from the right edge of the content, the first one rightmost.
struct BoutonModale {
  std::string_view libelle;
  bool principal;
  std::optional<std::uint8_t> action;
};

// Enter presses the focused button, else the first one (not in the frame the modal appears: that Enter
// belonged to what opened it).
void rangee_boutons(const Palette& palette, float largeur, std::initializer_list<BoutonModale> boutons,
                    ReponseModale& r) {
  const float ecart = ImGui::GetStyle().ItemSpacing.x;
  float total = 0;
  for (const auto& b : boutons) total += largeur_bouton(b.libelle) + ecart;
  total -= ecart;
  const float y = ImGui::GetCursorPosY();
  // Drawn in the list's order from the right edge leftwards: Tab meets the first button first.
  float x = ImGui::GetCursorPosX() + std::max(0.0f, largeur - total) + total;
  for (const auto& b : boutons) {
    x -= largeur_bouton(b.libelle);
    ImGui::SetCursorPos(ImVec2(x, y));
    x -= ecart;
    if (bouton_texte(palette, b.libelle, b.principal).clique) {
      r.fermer = true;
      r.action = b.action;
    }
  }
  if (!r.fermer && boutons.size() > 0 && !ImGui::IsWindowAppearing() && entree_pressee()) {
    r.fermer = true;
    r.action = boutons.begin()->action;
  }
}

void contenu_avis(const Palette& palette, const Avis& avis, ReponseModale& r) {
  const float largeur = largeur_contenu(pt(460), {mesurer_texte(texte_produit, Famille::Gras, 16).x,
                                                  mesurer_texte(avis.message).x, largeur_bouton("OK")});
  const float x0 = ImGui::GetCursorPosX();
  texte_gras(texte_produit, 16);
  espace(8);
  ImGui::PushTextWrapPos(x0 + largeur);
  texte_enroule(avis.message);
  ImGui::PopTextWrapPos();
  espace(14);
  rangee_boutons(palette, largeur, {{"OK", true, std::nullopt}}, r);
}

void contenu_question(const Palette& palette, const Dialogue& d, ReponseModale& r) {
  float boutons = largeur_bouton(d.bouton) + largeur_bouton("Annuler") + ImGui::GetStyle().ItemSpacing.x;
  if (d.bouton_secondaire) boutons += largeur_bouton(*d.bouton_secondaire) + ImGui::GetStyle().ItemSpacing.x;
  const float largeur =
      largeur_contenu(pt(480), {mesurer_texte(d.titre, Famille::Gras, 17).x, mesurer_texte(d.message).x, boutons});
  const float x0 = ImGui::GetCursorPosX();
  ImGui::PushTextWrapPos(x0 + largeur);
  texte_enroule(d.titre, std::nullopt, 17, Famille::Gras);
  espace(8);
  texte_enroule(d.message);
  ImGui::PopTextWrapPos();
  espace(14);
  if (d.bouton_secondaire)
    rangee_boutons(palette, largeur,
                   {{d.bouton, true, d.action}, {*d.bouton_secondaire, false, d.action_secondaire},
                    {"Annuler", false, std::nullopt}},
                   r);
  else
    rangee_boutons(palette, largeur, {{d.bouton, true, d.action}, {"Annuler", false, std::nullopt}}, r);
}

void contenu_a_propos(AppMigration& app, ReponseModale& r) {
  const Palette& p = app.palette;
  const float largeur = pt(420);
  const float x0 = ImGui::GetCursorPosX();
  ImGui::Dummy(ImVec2(largeur, 0));
  ImGui::SetCursorPosX(x0 + (largeur - pt(180)) / 2);
  ImGui::Image(app.texture_logo, ImVec2(pt(180), pt(198)));
  noter_element(GenreTrace::Image, "logo");
  espace(10);
  ImGui::SetCursorPosX(x0);
  texte_centre(texte_produit, largeur, Famille::Gras, 20, std::nullopt);
  ImGui::SetCursorPosX(x0);
  texte_centre(fmt::format("Version {}", version_programme()), largeur, Famille::Texte, 14, p[TexteSecondaire]);
  espace(8);
  ImGui::SetCursorPosX(x0);
  texte_centre(description_a_propos, largeur, Famille::Texte, 14, p[TexteSecondaire]);
  espace(14);
  ImGui::SetCursorPosX(x0);
  texte_centre(credits_a_propos, largeur, Famille::Texte, 12, p[TexteFaible]);
  espace(12);
  ImGui::SetCursorPosX(x0 + (largeur - largeur_bouton("Fermer")) / 2);
  if (bouton_texte(p, "Fermer", true).clique || (!ImGui::IsWindowAppearing() && entree_pressee())) r.fermer = true;
}

// Frame of every modal, centred over the window.
bool ouvrir_cadre(const Palette& p, const std::string& id) {
  if (!ImGui::IsPopupOpen(id.c_str())) ImGui::OpenPopup(id.c_str());
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(24), pt(24)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, pt(14));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, pt(14));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, pt(1));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, pt(1));
  ImGui::PushStyleColor(ImGuiCol_PopupBg, couleur_vec4(p[FondCarte]));
  ImGui::PushStyleColor(ImGuiCol_Border, couleur_vec4(p[Bordure]));
  pousser_barre_utilisee(p);  // a modal is in use while it is open
  const bool ouvert = ImGui::BeginPopupModal(id.c_str(), nullptr, drapeaux_modale);
  ImGui::PopStyleColor(2 + couleurs_barre_poussees);
  ImGui::PopStyleVar(5);
  return ouvert;
}

}  // namespace

Dialogue dialogue_transfert_en_cours() {
  Dialogue d;
  d.titre = "Un transfert est en cours";
  d.message = "L'arrêter et quitter ? Une copie vers un dossier pourra reprendre là où elle s'est arrêtée.";
  d.bouton = "Arrêter et quitter";
  d.action = action_arreter_et_quitter;
  return d;
}

ReponseModale dessiner_modale(AppMigration& app) {
  ReponseModale r;
  if (std::holds_alternative<std::monostate>(app.dialogue)) {
    // A modal cleared from elsewhere leaves the toolkit's popup: close it too (and what it opened), but
    // not a list opened by a screen.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int niveau = 0; niveau < g.OpenPopupStack.Size; ++niveau) {
      const ImGuiWindow* w = g.OpenPopupStack[niveau].Window;
      if (w && (w->Flags & ImGuiWindowFlags_Modal)) {
        ImGui::ClosePopupToLevel(niveau, true);
        break;
      }
    }
    return r;
  }
  const std::string id = identifiant(app.dialogue);
  if (!ouvrir_cadre(app.palette, id)) return r;
  if (const auto* avis = std::get_if<Avis>(&app.dialogue))
    contenu_avis(app.palette, *avis, r);
  else if (const auto* d = std::get_if<Dialogue>(&app.dialogue))
    contenu_question(app.palette, *d, r);
  else
    contenu_a_propos(app, r);
  // A click on the dimmed backdrop, or Escape, closes without an action (not in the frame the modal
  // appears: that press was aimed at what the window showed before, and the modal would go unseen).
  const bool vue = !ImGui::IsWindowAppearing();
  if (vue && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
      !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
    r.fermer = true;
  if (vue && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) r.fermer = true;
  if (r.fermer) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return r;
}

void dessiner_dialogue_chemin(AppMigration& app) {
  if (!app.dialogue_chemin) return;
  CheminEnAttente& attente = *app.dialogue_chemin;
  const Palette& p = app.palette;
  const std::string id = fmt::format("##chemin{:x}{}", std::hash<std::string>{}(attente.demande.titre),
                                     attente.saisie ? "s" : "a");
  if (!ouvrir_cadre(p, id)) return;
  const float largeur = pt(460);
  ImGui::Dummy(ImVec2(largeur, 0));
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + largeur);
  texte_enroule(attente.demande.titre, std::nullopt, 17, Famille::Gras);
  espace(8);
  if (!attente.saisie) {
    texte_enroule(texte_attente_chemin, p[TexteSecondaire]);
    ImGui::PopTextWrapPos();
    ImGui::EndPopup();
    return;
  }
  if (!attente.raison.empty()) {
    texte_enroule(fmt::format(fmt::runtime(texte_raison_chemin), attente.raison), p[Avertissement], 13);
    espace(6);
  }
  switch (attente.demande.genre) {
    case GenreChoixChemin::Dossier: texte_enroule("Chemin du dossier :", p[TexteSecondaire]); break;
    case GenreChoixChemin::Fichier: texte_enroule("Chemin du fichier :", p[TexteSecondaire]); break;
    case GenreChoixChemin::Enregistrer: texte_enroule("Chemin du fichier à enregistrer :", p[TexteSecondaire]); break;
  }
  ImGui::PopTextWrapPos();
  // The field has the keyboard when the modal opens, and again after a refused path (Enter or "OK" took it).
  if (ImGui::IsWindowAppearing() || attente.rendre_clavier) ImGui::SetKeyboardFocusHere(0);
  attente.rendre_clavier = false;
  cadre_arrondi(p, attente.texte, 460 - 16, false, true, "");
  if (!attente.refus.empty()) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + largeur);
    texte_enroule(attente.refus, p[Avertissement], 13);
    ImGui::PopTextWrapPos();
  }
  espace(14);
  ReponseModale r;
  rangee_boutons(p, largeur, {{"OK", true, std::uint8_t{1}}, {"Annuler", false, std::nullopt}}, r);
  // Not in the frame the modal appears (a dialog program's failure puts it up): that key was not meant
  // for the path it proposes.
  const bool vue = !ImGui::IsWindowAppearing();
  const bool entree = vue && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false);
  const bool echap = vue && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  ImGui::EndPopup();
  if ((r.fermer && r.action) || (entree && !r.fermer))
    valider_saisie_chemin(app);
  else if (r.fermer || echap)
    annuler_saisie_chemin(app);
}

namespace {

// A box with a title and a message and no button, while the window waits for a worker.
void boite_attente(const Palette& p, const std::string& id, std::string_view titre, std::string_view message) {
  if (!ouvrir_cadre(p, id)) return;
  texte_gras(titre, 17);
  espace(8);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + pt(420));
  texte_enroule(message, p[TexteSecondaire]);
  ImGui::PopTextWrapPos();
  ImGui::EndPopup();
}

}  // namespace

void dessiner_arret_en_cours(AppMigration& app) { boite_attente(app.palette, "##arret", titre_arret, message_arret); }

void dessiner_fermeture_programmes(AppMigration& app) {
  if (!app.fermeture_programmes) return;
  boite_attente(app.palette, "##fermeture", titre_fermeture_programmes,
                fmt::format(fmt::runtime(message_fermeture_programmes),
                            joindre_textes(app.fermeture_programmes->programmes, ", ")));
}
