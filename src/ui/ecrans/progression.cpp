/*
 * Draws the progress screen each frame from the job's shared Progression, reading its counters
 * with atomic loads and its texts through lire() while the job keeps updating them.
 * ecran_progression draws nothing without a display or a progression; otherwise it puts the step,
 * a bar, the counts line and the tail of the current detail in a frame, then calls
 * ligne_annulation. The only thing the screen writes back is the cancel flag.
 */
#include "ui/ecrans/progression.h"

#include <imgui.h>

#include <algorithm>

#include "ui/ecrans/cadres.h"
#include "ui/ecrans/regles_progression.h"
#include "ui/widgets.h"

void ecran_progression(AppMigration& app) {
  if (!app.affichage_progression || !app.affichage_progression->progression) return;
  AffichageProgression& a = *app.affichage_progression;
  Progression& p = *a.progression;
  const Palette& pal = app.palette;
  titre_ecran(pal[TexteSecondaire], a.titre, a.sous_titre);

  const std::uint64_t fait = p.fait.load();
  const std::uint64_t total = p.total.load();
  // The denominator is the largest of total, done and 1, which avoids a division by zero when
  // total is 0 and keeps the part at most 1 when done overtakes total; total 0 with 5 done gives a
  // full bar.
  const std::uint64_t denominateur = std::max<std::uint64_t>({total, fait, 1});
  const bool en_elements = p.en_elements.load();
  // The recent speed is computed from the stored samples together with this frame's time and
  // count.
  const double debit = debit_recent(a.echantillons, {std::chrono::steady_clock::now(), fait});

  const Cadre cadre = debut_cadre(pal[FondCarte], pal[Bordure], 22, 22);
  const float largeur = cadre.largeur - 2 * pt(22);
  texte_tronque(p.etape.lire(), largeur, Famille::Texte, 16, std::nullopt);
  espace(8);
  // The bar: 10 points high, at least 96 wide.
  const ImVec2 a0 = ImGui::GetCursorScreenPos();
  const ImVec2 taille(std::max(largeur, pt(96)), pt(10));
  ImGui::Dummy(taille);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float part = std::min(1.0, static_cast<double>(fait) / static_cast<double>(denominateur));
  dl->AddRectFilled(a0, ImVec2(a0.x + taille.x, a0.y + taille.y), couleur_u32(pal[FondEncadre]), pt(5));
  dl->AddRect(a0, ImVec2(a0.x + taille.x, a0.y + taille.y), couleur_u32(pal[Bordure]), pt(5), 0, pt(1));
  if (part > 0)
    dl->AddRectFilled(a0, ImVec2(a0.x + std::max(taille.x * part, pt(10)), a0.y + taille.y), couleur_u32(pal[Accent]),
                      pt(5));
  espace(6);
  texte(ligne_comptes(fait, total, en_elements, debit, nombre_lignes_journal(p), p.annuler.load()));
  const std::string detail = p.detail.lire();
  texte_tronque(derniers_caracteres(detail, longueur_detail), largeur, Famille::Texte, 12, pal[TexteFaible]);
  fin_cadre(cadre);

  espace(12);
  // Opening a folder only reads it: the computer is not kept awake for it.
  ligne_annulation(p, pal, a.genre != GenreTache::Ouverture);
}

void ligne_annulation(Progression& p, const Palette& pal, bool veille_bloquee) {
  const bool annule = p.annuler.load();
  const std::string_view libelle = annule ? texte_annulation : texte_annuler;
  const float largeur_bouton = mesurer_texte(libelle, Famille::Gras, 14).x + pt(28);
  const float disponible = ImGui::GetContentRegionAvail().x;
  const float x0 = ImGui::GetCursorPosX();
  const float y0 = ImGui::GetCursorPosY();
  const float hauteur = pt(40);
  const float h_note = mesurer_texte(texte_veille_bloquee, Famille::Texte, 12.5f).y;
  // The notice is centred vertically in the 40-point row, using the measured height of its own
  // font.
  ImGui::SetCursorPos(ImVec2(x0, y0 + (hauteur - h_note) / 2));
  if (veille_bloquee)
    texte_tronque(texte_veille_bloquee, disponible - largeur_bouton - pt(12), Famille::Texte, 12.5f, pal[TexteFaible]);
  // The button is right-aligned; when the row is narrower than the button, the offset is clamped
  // to 0.
  ImGui::SetCursorPos(ImVec2(x0 + std::max(0.0f, disponible - largeur_bouton), y0 + (hauteur - pt(36)) / 2));
  // The flag is only set here, never cleared, and a click does nothing once it is already set.
  if (bouton_texte(pal, libelle, false, !annule).clique && !annule) p.annuler.store(true);
  ImGui::SetCursorPos(ImVec2(x0, y0 + hauteur));
  // Moving the cursor below the row and submitting a zero Dummy makes the layout count the full
  // 40-point row.
  ImGui::Dummy(ImVec2(0, 0));
}
