/*
 * Draws the cleaning step: the categories grouped under bold headings, each with a tick and the
 * size the analysis measured, and a bottom row with the selected total and the two buttons.
 * Measurements are read fresh each frame, and a size shows "…" until it is known. "Nettoyer et
 * continuer" stays disabled until the analysis finishes, and it takes precedence over "Passer
 * cette étape".
 */
#include "ui/ecrans/nettoyage.h"

#include <imgui.h>

#include <fmt/format.h>

#include "commun/texte.h"
#include "ui/actions.h"
#include "ui/ecrans/cadres.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/widgets.h"

namespace {

// Each group gets its own three-column table: the tick, the note, and an 80-point size column. A
// new heading and table start whenever the group text changes.
void liste_nettoyage(AppMigration& app, const std::vector<std::pair<bool, std::uint64_t>>& mesures, float hauteur) {
  const Palette& p = app.palette;
  if (debut_zone_defilante("##categories", hauteur, p, ImVec2(16, 16))) {
    std::string groupe;
    // Only indices present in both the category list and the tick list are drawn, so a shorter
    // tick list never gets indexed past its end.
    const auto n = std::min(app.categories_nettoyage.size(), app.coches_nettoyage.size());
    bool table_ouverte = false;
    for (std::size_t i = 0; i < n; ++i) {
      const CategorieNettoyage& c = app.categories_nettoyage[i];
      // `i == 0` forces the first heading even when the first group's text matches the empty
      // starting value.
      if (i == 0 || c.groupe != groupe) {
        if (table_ouverte) ImGui::EndTable();
        table_ouverte = false;
        groupe = c.groupe;
        if (i > 0) espace(8);
        texte_gras(c.groupe, 11, p[TexteFaible]);
      }
      if (!table_ouverte) {
        const std::string id = fmt::format("##groupe{}", i);
        table_ouverte = ImGui::BeginTable(id.c_str(), 3, ImGuiTableFlags_SizingStretchProp);
        // If the table cannot open, the row is skipped and the next row tries to open the table
        // again.
        if (!table_ouverte) continue;
        ImGui::TableSetupColumn("##case", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("##note", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("##taille", ImGuiTableColumnFlags_WidthFixed, pt(80));
      }
      ImGui::PushID(static_cast<int>(i));
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      // The tick goes through a local bool and is written back into `coches_nettoyage` after the
      // checkbox.
      bool coche = app.coches_nettoyage[i];
      case_a_cocher(p, coche, c.libelle, true);
      app.coches_nettoyage[i] = coche;
      ImGui::TableSetColumnIndex(1);
      if (!c.note.empty()) {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(5));
        texte(c.note, Famille::Texte, 12, p[TexteFaible]);
      }
      ImGui::TableSetColumnIndex(2);
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(4));
      // A size is shown only when its index exists in `mesures` and is flagged measured; otherwise
      // "…" is shown.
      const bool mesure = i < mesures.size() && mesures[i].first;
      texte_a_droite(mesure ? taille_lisible(mesures[i].second) : std::string("…"), Famille::Texte, 14,
                     p[TexteSecondaire]);
      ImGui::PopID();
    }
    if (table_ouverte) ImGui::EndTable();
  }
  fin_zone_defilante();
}

}  // namespace

void ecran_nettoyage(AppMigration& app) {
  const Palette& p = app.palette;
  titre_ecran(p[TexteSecondaire], titre_nettoyage, sous_titre_nettoyage);
  const auto mesures = app.mesures_nettoyage->lire();
  const bool finie = app.analyse_terminee->load();

  const float hauteur_bas = pt(40);
  // The list takes all the height except the 40-point bottom row and one item spacing.
  liste_nettoyage(app, mesures, ImGui::GetContentRegionAvail().y - hauteur_bas - ImGui::GetStyle().ItemSpacing.y);

  // The bottom row, right to left: "Nettoyer et continuer", "Passer cette étape", 12 points, the total.
  const std::string total =
      finie ? fmt::format("Espace récupérable sélectionné : {}",
                          taille_lisible(total_nettoyage_selectionne(app.coches_nettoyage, mesures)))
            : std::string("Analyse en cours…");
  // The "Nettoyer" width is its text plus 14 points of padding on each side, an 18-point icon and
  // an 8-point gap. "Passer" has no icon, so only 28 points are added.
  const float l_nettoyer = mesurer_texte("Nettoyer et continuer", Famille::Gras, 14).x + pt(14 * 2 + 18 + 8);
  const float l_passer = mesurer_texte("Passer cette étape", Famille::Gras, 14).x + pt(28);
  const float x0 = ImGui::GetCursorPosX(), y0 = ImGui::GetCursorPosY();
  const float disponible = ImGui::GetContentRegionAvail().x;
  const float ecart = ImGui::GetStyle().ItemSpacing.x;
  // Both buttons are right-aligned, clamped at the left edge when space runs out. For example, 700
  // available, 200 for "Nettoyer", 8 of spacing and 150 for "Passer" put "Passer" at x0 + 342.
  const float x_passer = x0 + std::max(0.0f, disponible - l_nettoyer - ecart - l_passer);
  ImGui::SetCursorPos(ImVec2(x0, y0 + (pt(40) - mesurer_texte(total).y) / 2));
  // The total is centred in the 40-point row and cut to end 12 points before "Passer".
  texte_tronque(total, x_passer - x0 - pt(12), Famille::Texte, 14, p[TexteSecondaire]);
  ImGui::SetCursorPos(ImVec2(x_passer, y0 + pt(2)));
  const bool passer = bouton_texte(p, "Passer cette étape", false).clique;
  ImGui::SameLine(0, ecart);
  ImGui::SetCursorPosY(y0 + pt(2));
  const bool nettoyer = bouton_icone(p, app.cache_icones, "etincelle", "Nettoyer et continuer", true, finie).clique;
  // `finie` is checked again with the click, and a cleaning click wins over "Passer".
  if (nettoyer && finie)
    lancer_nettoyage(app);
  else if (passer)
    passer_nettoyage(app);
}
