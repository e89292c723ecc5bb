/*
 * Draws the end of a capture from `app.issue_capture`, which holds either a `BilanCapture` on
 * success or an error string. On success, the screen shows the totals and per-element lines, an
 * optional warning card, the cloud-only count, the Linux audit and the protection code. During
 * drawing, the buttons only set the flags passed by reference. `ecran_fin_capture` acts on them
 * once the whole screen has been drawn. Print and open-folder are offered only when
 * `dossier_capture` is set.
 */
#include "ui/ecrans/fin_capture.h"

#include <string>
#include <vector>

#include <imgui.h>

#include <fmt/format.h>

#include "commun/texte.h"
#include "ui/actions.h"
#include "ui/ecrans/cadres.h"
#include "ui/ecrans/flux.h"
#include "ui/ecrans/regles_destination.h"
#include "ui/widgets.h"

namespace {

// The banner is a 34-point icon followed by a 26-point bold title, lowered 2 points to sit level
// with the icon.
void bandeau(AppMigration& app, std::string_view icone, std::string_view titre, Couleur couleur) {
  image_icone(app.cache_icones, icone, couleur, 34, 1.7f);
  ImGui::SameLine();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(2));
  texte_gras(titre, 26, couleur);
}

void vue_reussite(AppMigration& app, const BilanCapture& bilan, bool& imprimer, bool& ouvrir, bool& accueil) {
  const Palette& p = app.palette;
  const Manifeste& m = bilan.manifeste;
  bandeau(app, "ok", app.parcours == Parcours::Formatage ? "Sauvegarde terminée" : "Capture terminée", p[Succes]);
  texte_enroule(fmt::format("Destination : {}", app.texte_destination), p[TexteSecondaire]);
  espace(10);
  // The file counts and sizes are summed over every element into 64-bit totals for the summary
  // line.
  std::uint64_t fichiers = 0, taille = 0;
  for (const auto& e : m.elements) {
    fichiers += e.fichiers;
    taille += e.taille;
  }
  Cadre c = debut_cadre(p[FondCarte], p[Bordure]);
  texte(fmt::format("{} fichier(s), {}", fichiers, taille_lisible(taille)), Famille::Texte, 16);
  // As wide as the card's content: a long line wraps inside the card, and the list is as high as its
  // wrapped lines, up to a height where it scrolls.
  const float interieur = largeur_contenu(c);
  std::vector<std::string> lignes;
  // The height starts at 4 points and adds each line's wrapped height plus the item spacing. The
  // list is capped at 200 points, beyond which it scrolls. For example, three single-line entries
  // 17 points high with 4-point spacing give 4 + 3 × 21 = 67 points, so no scrollbar appears.
  float hauteur = pt(4);
  for (const auto& e : m.elements) {
    lignes.push_back(fmt::format("•  {} — {} fichier(s), {}", e.nom, e.fichiers, taille_lisible(e.taille)));
    hauteur += hauteur_texte(lignes.back(), Famille::Texte, 14, interieur) + ImGui::GetStyle().ItemSpacing.y;
  }
  // The scrollbar helpers bracket `BeginChild` with the same ID as the child window.
  const BarreDefilante barre = avant_fenetre_defilante(p, "##elements_captures");
  ImGui::BeginChild("##elements_captures", ImVec2(interieur, std::min(pt(200), hauteur)), false,
                    ImGuiWindowFlags_NavFlattened);
  apres_debut_defilante(barre);
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    // The index is pushed because two elements may produce identical lines.
    ImGui::PushID(static_cast<int>(i));
    texte_enroule(lignes[i]);
    ImGui::PopID();
  }
  ImGui::EndChild();
  if (bilan.nb_cliches != 0) texte("Des fichiers ouverts ont été copiés par cliché Windows.", Famille::Texte, 12.5f);
  fin_cadre(c);
  // The warning card appears when any file was not copied or arrived damaged.
  if (!m.erreurs.empty() || !bilan.abimes.empty()) {
    espace(8);
    c = debut_cadre(p[FondAvertissement], p[Bordure]);
    texte(fmt::format("{} fichier(s) non copié(s), {} abîmé(s) en route", m.erreurs.size(), bilan.abimes.size()),
          Famille::Texte, 14, p[Avertissement]);
    const BarreDefilante barre_erreurs = avant_fenetre_defilante(p, "##erreurs");
    ImGui::BeginChild("##erreurs", ImVec2(largeur_contenu(c), pt(120)), false, ImGuiWindowFlags_NavFlattened);
    apres_debut_defilante(barre_erreurs);
    // `n` counts across both lists, errors first and then damaged files, so at most 300 lines are
    // laid out in total inside a fixed 120-point box.
    std::size_t n = 0;
    for (const auto* liste : {&m.erreurs, &bilan.abimes})
      for (const auto& l : *liste)
        if (n++ < 300) texte_enroule(l, std::nullopt, 12);
    ImGui::EndChild();
    fin_cadre(c);
  }
  if (m.nb_en_ligne != 0) {
    espace(8);
    c = debut_cadre(p[FondCarte], p[Bordure]);
    texte(fmt::format("{} fichier(s) « en ligne seulement » laissés dans le nuage", m.nb_en_ligne), Famille::Texte, 14);
    texte_enroule("OneDrive, Dropbox ou Google Drive : ils n'étaient pas sur le disque. Ils reviennent en connectant le "
                  "même compte sur le nouveau PC. Liste au rapport.");
    fin_cadre(c);
  }
  if (app.audit_capture) {
    espace(8);
    // Only the exact verdict "ok" gets the normal card and the success colour; any other verdict
    // is shown as a warning.
    const bool ok = app.audit_capture->verdict == "ok";
    c = debut_cadre(ok ? p[FondCarte] : p[FondAvertissement], p[Bordure]);
    texte(fmt::format("Audit Linux : {}", phrase_verdict(app.audit_capture->verdict)), Famille::Texte, 14,
          ok ? p[Succes] : p[Avertissement]);
    texte_enroule(resume_audit(*app.audit_capture));
    // The audit report opens only when a capture folder is known.
    if (bouton_lien("Ouvrir le rapport d'audit", 13, p[TexteAccent]).clique && app.dossier_capture)
      ouvrir_document(app, *app.dossier_capture / "Passage a Linux - audit.html");
    fin_cadre(c);
  }
  // The code to note is shown only for a capture written to a folder whose manifest has a witness.
  if (app.dossier_capture && m.temoin) {
    espace(8);
    c = debut_cadre(p[FondCarte], p[Bordure]);
    const float y = ImGui::GetCursorPosY();
    image_icone(app.cache_icones, "cadenas", p[Accent], 22, 1.7f);
    ImGui::SameLine();
    ImGui::SetCursorPosY(y + pt(3));
    texte("Code de protection, à noter (demandé à la restauration) :");
    texte(app.code_protection, Famille::Mono, 22);
    fin_cadre(c);
  }
  espace(8);
  texte_enroule(conseil_fin_capture(app.dossier_capture.has_value(), app.parcours), p[TexteSecondaire]);
  espace(12);
  // Print and open-folder appear only with a folder; "Accueil" is always drawn.
  if (app.dossier_capture) {
    imprimer = bouton_icone(p, app.cache_icones, "fichier", "Imprimer la fiche", true, true).clique;
    ImGui::SameLine();
    ouvrir = bouton_icone(p, app.cache_icones, "dossier_ouvrir", "Ouvrir le dossier", false, true).clique;
    ImGui::SameLine();
  }
  accueil = bouton_icone(p, app.cache_icones, "maison", "Accueil", false, true).clique;
}

}  // namespace

void ecran_fin_capture(AppMigration& app) {
  // Nothing is drawn until the capture has an outcome.
  if (!app.issue_capture) return;
  const Palette& p = app.palette;
  bool imprimer = false, ouvrir = false, accueil = false, revenir = false;
  if (const auto* bilan = std::get_if<BilanCapture>(&*app.issue_capture)) {
    vue_reussite(app, *bilan, imprimer, ouvrir, accueil);
  } else {
    bandeau(app, "erreur", "La copie n'a pas abouti", p[Avertissement]);
    espace(8);
    // When the outcome is not a `BilanCapture`, it holds the failure text.
    texte_enroule(std::get<std::string>(*app.issue_capture));
    espace(4);
    if (app.dossier_capture)
      texte_enroule("Relancer la copie vers le même dossier reprend là où elle s'est arrêtée.", p[TexteFaible]);
    espace(12);
    revenir = bouton_icone(p, app.cache_icones, "retour", "Revenir", true, true).clique;
  }
  // The actions run after drawing, from the flags set above.
  if (ouvrir && app.dossier_capture) ouvrir_document(app, *app.dossier_capture);
  if (imprimer) imprimer_fiche(app);
  if (accueil) revenir_accueil(app);
  // "Revenir" goes back to the destination step, where a rerun to the same folder resumes the
  // copy.
  if (revenir) app.ecran = Ecran::Destination;
}
