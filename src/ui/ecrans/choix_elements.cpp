/*
 * Draws screen 2 in each frame: the identity card with the profile list, a scrolling tree of
 * elements with their measured sizes, the optional password card, the totals line, and the two
 * buttons. Clicks are gathered into locals (ChoixProfil, basculee, action) while drawing. They are
 * applied only after the card or zone that showed them is closed, so no vector changes while it is
 * iterated. hauteur_bas predicts the height of what follows the tree, so that the tree fills the
 * rest of the window. It must stay in step with carte_mots_de_passe and with the bottom row.
 */
#include "ui/ecrans/choix_elements.h"

#include <imgui.h>

#include <array>
#include <algorithm>
#include <cfloat>

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "plateforme/environnement.h"
#include "ui/actions.h"
#include "ui/ecrans/cadres.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/temoin.h"
#include "ui/widgets.h"
#include "win/profils.h"

namespace fs = std::filesystem;

namespace {

// The display order of the categories. An element whose category is not among these seven is not
// drawn in the tree.
constexpr std::array<std::string_view, 7> categories_affichees{cat_fichiers, cat_autres,  cat_navigateurs,
                                                                cat_courriel, cat_office, cat_reglages,
                                                                cat_appdata};
constexpr std::string_view note_export =
    "Chrome, Edge, Brave… les chiffrent pour ce Windows seulement : on les exporte par le navigateur.";
constexpr std::string_view texte_cliches = "Copier aussi les fichiers ouverts (cliché Windows)";

// What the profile list asks for this frame.
struct ChoixProfil {
  // Set when a profile line was clicked this frame. `autre` is set when the extra "other profile"
  // line was.
  std::optional<fs::path> profil;
  bool autre = false;
};

// The profile list: its shown text drawn by us (a folder name is never read as a label or an id).
void liste_profils(AppMigration& app, ChoixProfil& choix) {
  const fs::path reference = profil_courant_utilisateur();
  // The lines are only built while the list is open, and EndCombo is only reached then.
  if (!liste_deroulante("##profil", pt(320), app.palette, libelle_profil(app.profil, reference))) return;
  for (std::size_t i = 0; i < app.dossiers_profil.size(); ++i) {
    const fs::path& d = app.dossiers_profil[i].dossier;
    // The index separates the lines, since ligne_liste gives each of them the same "##ligne" ID.
    ImGui::PushID(static_cast<int>(i));
    // The line shown as chosen is the one whose folder meme_chemin finds equal to the current
    // profile.
    if (ligne_liste(libelle_profil(d, reference), meme_chemin(d, app.profil))) choix.profil = d;
    ImGui::PopID();
  }
  ImGui::PushID("autre");
  if (ligne_liste(texte_autre_profil, false)) choix.autre = true;
  ImGui::PopID();
  ImGui::EndCombo();
}

// One column of the identity card: a box `largeur` points wide, 58 high.
template <class F>
void colonne_choix(float largeur, std::string_view legende, const Palette& p, F&& contenu) {
  ImGui::BeginGroup();
  // A zero-height item `largeur` points wide gives the column that minimum width, so the next
  // column starts at the same place even if the field is narrower.
  ImGui::Dummy(ImVec2(pt(largeur), 0));
  texte_gras(legende, 13, p[TexteSecondaire]);
  contenu();
  ImGui::EndGroup();
}

void carte_identite(AppMigration& app, ChoixProfil& choix) {
  const Palette& p = app.palette;
  const Cadre cadre = debut_cadre(p[FondCarte], p[Bordure]);
  const float disponible = cadre.largeur - 2 * pt(16);
  float x = 0;
  // x counts the points used on the current row. A column joins the row only if it fits; otherwise
  // x restarts. With 600 available at scale 1, 330 and 210 share a row (540 ≤ 600), and 170 (710 >
  // 600) opens a new row.
  auto suivante = [&](float largeur) {
    if (x > 0 && x + pt(largeur) <= disponible) ImGui::SameLine(0, 0);
    else if (x > 0) x = 0;
    x += pt(largeur);
  };
  suivante(330);
  colonne_choix(330, "Profil à copier", p, [&] { liste_profils(app, choix); });
  suivante(210);
  colonne_choix(210, "Client", p, [&] { cadre_arrondi(p, app.client, 190, false, true, ""); });
  suivante(170);
  colonne_choix(170, "Technicien", p, [&] { cadre_arrondi(p, app.technicien, 150, false, true, ""); });
  // The note appears under the columns only when note_profil returns one.
  if (auto note = note_profil(app.profil_de_ce_pc, app.profil_courant)) texte_enroule(*note, p[Avertissement], 12.5f);
  fin_cadre(cadre);
}

// The clicked category is applied after the zone closes, so the checkboxes of this frame don't
// change while they are drawn.
void arbre_elements(AppMigration& app, const std::vector<std::optional<MesureElement>>& mesures, float hauteur) {
  const Palette& p = app.palette;
  std::optional<std::string_view> basculee;
  if (debut_zone_defilante("##elements", hauteur, p, ImVec2(16, 10))) {
    for (std::string_view cat : categories_affichees) {
      std::vector<std::size_t> indices;
      // The loop is bounded by both vectors, so a check list shorter than the element list never
      // indexes past its end.
      for (std::size_t i = 0; i < app.elements.size() && i < app.coches_elements.size(); ++i)
        if (app.elements[i].cat == cat) indices.push_back(i);
      if (indices.empty()) continue;
      // The category name and then the element index form the ID path, which keeps the "tout /
      // rien" links and the "##case" children of each category apart.
      ImGui::PushID(cat.data(), cat.data() + cat.size());
      espace(8);
      const float y_entete = ImGui::GetCursorPosY();
      // The heading is lowered 2 points so that its smaller text lines up with the link drawn at
      // the row's top.
      ImGui::SetCursorPosY(y_entete + pt(2));
      texte_gras(cat, 11.5f, p[TexteFaible]);
      ImGui::SameLine(0, pt(12));
      ImGui::SetCursorPosY(y_entete);
      if (bouton_lien("tout / rien", 13, p[TexteAccent]).clique) basculee = cat;
      for (std::size_t i : indices) {
        const Element& e = app.elements[i];
        ImGui::PushID(static_cast<int>(i));
        const float largeur = ImGui::GetContentRegionAvail().x;
        const float y = ImGui::GetCursorPosY();
        // Each checkbox sits in its own fixed child 26 points tall, which clips long names. The
        // child leaves 110 points for the size, with a width of at least 40. NavFlattened keeps
        // keyboard navigation flowing through it.
        ImGui::BeginChild("##case", ImVec2(std::max(largeur - pt(110), pt(40)), pt(26)), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NavFlattened);
        // case_a_cocher works on a plain bool, so the check is copied out and written back.
        bool coche = app.coches_elements[i];
        case_a_cocher(p, coche, e.nom, true);
        app.coches_elements[i] = coche;
        ImGui::EndChild();
        ImGui::SameLine(0, 0);
        ImGui::SetCursorPosY(y + pt(4));
        // A setting with no sources has nothing to measure. An empty item takes its place and
        // consumes the SameLine.
        if (!(e.reglage && e.sources.empty())) {
          // "…" is shown while no measurement exists yet for this index.
          const bool mesure = i < mesures.size() && mesures[i].has_value();
          texte_a_droite(mesure ? taille_lisible(mesures[i]->first) : std::string("…"), Famille::Texte, 14,
                         p[TexteSecondaire]);
        } else {
          ImGui::Dummy(ImVec2(0, 0));
        }
        // The next row starts a fixed 26 points plus spacing below, whatever the height of the
        // size text.
        ImGui::SetCursorPosY(y + pt(26) + ImGui::GetStyle().ItemSpacing.y);
        if (!e.note.empty()) {
          ImGui::Indent(pt(28));
          texte_enroule(e.note, p[TexteFaible], 12);
          ImGui::Unindent(pt(28));
        }
        ImGui::PopID();
      }
      ImGui::PopID();
    }
  }
  fin_zone_defilante();
  if (basculee) basculer_categorie(app.elements, app.coches_elements, *basculee);
}

// The height the bottom panel will take, as it is laid out below.
float hauteur_bas(const AppMigration& app, float largeur) {
  const float sp = ImGui::GetStyle().ItemSpacing.y;
  float h = 0;
  if (!app.exports_mots_de_passe.empty()) {
    // An export row holds regular text and 13-point bold links, so its height is the taller of the
    // two.
    const float ligne = std::max(mesurer_texte("M").y, mesurer_texte("M", Famille::Gras, 13).y);
    h += 2 * pt(10) + std::max(pt(18), mesurer_texte("M", Famille::Gras, 14).y) + sp +
         hauteur_texte(note_export, Famille::Texte, 12.5f, largeur - 2 * pt(16)) + sp +
         static_cast<float>(app.exports_mots_de_passe.size()) * (ligne + sp) + sp;
  }
  h += pt(6) + pt(26) + sp + pt(40);
  return h;
}

constexpr std::string_view texte_ouvrir_export = "Ouvrir l'export";
constexpr std::string_view texte_joindre_fichier = "Joindre le fichier…";

}  // namespace

// The clicked link and its row are remembered and acted on only after fin_cadre, outside the loop
// over exports.
void carte_mots_de_passe(AppMigration& app) {
  const Palette& p = app.palette;
  enum class Action { Aucune, Ouvrir, Joindre };
  Action action = Action::Aucune;
  std::size_t ligne_action = 0;
  const Cadre cadre = debut_cadre(p[FondCarte], p[Bordure], 16, 10);
  image_icone(app.cache_icones, "cadenas", p[Accent], 18, 1.7f);
  ImGui::SameLine();
  texte_gras("Mots de passe des sites", 14);
  texte_enroule(note_export, p[TexteSecondaire], 12.5f);
  for (std::size_t i = 0; i < app.exports_mots_de_passe.size(); ++i) {
    const ExportMotsDePasse& l = app.exports_mots_de_passe[i];
    ImGui::PushID(static_cast<int>(i));
    // A 26-point indent puts the names under the title's text rather than under the icon.
    ImGui::Dummy(ImVec2(pt(26), 0));
    ImGui::SameLine(0, 0);
    texte(l.nom);
    ImGui::SameLine();
    if (l.fichier) {
      // The two links stay in the card: a long file name is cut to the width they leave.
      const std::string joint = fmt::format("joint : {}", chemin_texte(*l.fichier));
      // The width of the two links: both bold labels, the two 12-point gaps, and the spacing of
      // the SameLine before the file name.
      const float liens = mesurer_texte(texte_ouvrir_export, Famille::Gras, 13).x +
                          mesurer_texte(texte_joindre_fichier, Famille::Gras, 13).x + 2 * pt(12) +
                          ImGui::GetStyle().ItemSpacing.x;
      // The room left runs from the cursor to the card's right inner edge, minus the links. A
      // negative result ends up as 1 pixel in texte_tronque.
      const float place = cadre.debut.x + cadre.largeur - pt(cadre.marge_x) - ImGui::GetCursorScreenPos().x - liens;
      // The min keeps a short name at its own width, so the links follow right after it instead of
      // at a fixed column.
      texte_tronque(joint, std::min(mesurer_texte(joint).x, place), Famille::Texte, 14, p[Succes]);
    } else {
      texte("non exporté", Famille::Texte, 14, p[TexteFaible]);
    }
    ImGui::SameLine(0, pt(12));
    if (bouton_lien(texte_ouvrir_export, 13, p[TexteAccent]).clique) {
      action = Action::Ouvrir;
      ligne_action = i;
    }
    ImGui::SameLine(0, pt(12));
    if (bouton_lien(texte_joindre_fichier, 13, p[TexteAccent]).clique) {
      action = Action::Joindre;
      ligne_action = i;
    }
    ImGui::PopID();
  }
  fin_cadre(cadre);
  if (action == Action::Ouvrir) ouvrir_page_mots_de_passe(app, ligne_action);
  if (action == Action::Joindre) joindre_fichier_mots_de_passe(app, ligne_action);
}

void ecran_choix_elements(AppMigration& app) {
  const Palette& p = app.palette;
  titre_ecran(p[TexteSecondaire],
              app.parcours == Parcours::Formatage ? "Étape 2 : quoi sauvegarder" : "Étape 2 : quoi copier", "");
  ChoixProfil choix;
  carte_identite(app, choix);
  // The profile change is applied after the card is drawn, so this frame's list is not rebuilt
  // while shown.
  if (choix.profil) choisir_profil(app, *choix.profil);
  if (choix.autre) choisir_autre_profil(app);
  espace(10);
  // The measurements are read once and shared by the tree and the totals, so both show the same
  // state.
  const auto mesures = app.mesures_elements->lire();

  const float largeur = ImGui::GetContentRegionAvail().x;
  const float bas = hauteur_bas(app, largeur);
  // The tree takes what remains after the predicted bottom part and one item spacing.
  arbre_elements(app, mesures, ImGui::GetContentRegionAvail().y - bas - ImGui::GetStyle().ItemSpacing.y);

  if (!app.exports_mots_de_passe.empty()) carte_mots_de_passe(app);
  espace(6);
  const TotauxElements totaux = totaux_elements(app.coches_elements, mesures);
  const float y = ImGui::GetCursorPosY();
  ImGui::SetCursorPosY(y + pt(4));
  texte(ligne_totaux(totaux), Famille::Texte, 14, p[TexteSecondaire]);
  ImGui::SameLine(0, pt(16));
  ImGui::SetCursorPosY(y);
  case_a_cocher(p, app.avec_cliches, texte_cliches, true);

  // Right to left: "Continuer", then "Ajouter un dossier…".
  const float l_continuer = mesurer_texte("Continuer", Famille::Gras, 14).x + pt(54);
  const float l_ajouter = mesurer_texte("Ajouter un dossier…", Famille::Gras, 14).x + pt(54);
  const float ecart = ImGui::GetStyle().ItemSpacing.x;
  const float x0 = ImGui::GetCursorPosX(), y0 = ImGui::GetCursorPosY();
  // Both buttons end at the right edge, each its bold label plus 54 points wide. With 800
  // available, 130 + 8 + 190 puts the first at x0 + 472. When the space is too narrow, they start
  // at x0.
  ImGui::SetCursorPos(ImVec2(x0 + std::max(0.0f, largeur - l_continuer - ecart - l_ajouter), y0 + pt(2)));
  const bool ajouter = bouton_icone(p, app.cache_icones, "plus", "Ajouter un dossier…", false, true).clique;
  ImGui::SameLine(0, ecart);
  const bool continuer = bouton_icone(p, app.cache_icones, "fleche", "Continuer", true, !totaux.incomplet).clique;
  // Continuer is also checked against `incomplet` here, besides being shown disabled. The
  // Formatage path clears vers_reseau.
  if (continuer && !totaux.incomplet) {
    app.ecran = Ecran::Destination;
    if (app.parcours == Parcours::Formatage) app.vers_reseau = false;
  } else if (ajouter) {
    ajouter_dossier(app);
  }
}
