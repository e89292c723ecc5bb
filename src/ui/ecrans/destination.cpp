/*
 * Draws the destination step: a radio between a folder (with its protection code) and, outside the
 * formatting flow, the new PC on the network, then the "Retour" and start buttons. While the card
 * is drawn, clicks on "Parcourir…" and "Chercher" are only recorded. They are acted on after
 * `fin_cadre`, and only if the radio still points at that side. `panneau_demarrage` picks its
 * label from `vers_reseau` and the flow. It then either goes back to the element choice or hands
 * over to `demarrer_depuis_destination`.
 */
#include "ui/ecrans/destination.h"

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "ui/actions.h"
#include "ui/ecrans/cadres.h"
#include "ui/ecrans/regles_destination.h"
#include "ui/temoin.h"
#include "ui/widgets.h"

namespace {

// A radio choice drawn by the program: a ring, filled when chosen, and its bold label.
bool choix_radio(const Palette& p, std::string_view libelle, bool choisi) {
  // The clickable zone is as wide as the bold label plus 28 points for the ring and its gap, and
  // at least 20 points high.
  const ImVec2 t = mesurer_texte(libelle, Famille::Gras, 14.5f);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  // The ID is pushed from the label's bytes, so several radios can each use the same "##radio"
  // zone without their IDs colliding.
  ImGui::PushID(libelle.data(), libelle.data() + libelle.size());
  const Zone zone = zone_cliquable("##radio", ImVec2(t.x + pt(28), std::max(t.y, pt(20))));
  const bool clic = zone.clique;
  const bool survole = survol_souris();
  ImGui::PopID();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The ring's centre sits 9 points in from the left and halfway down the item, so the ring stays
  // centred whatever the label's height.
  const ImVec2 c(a.x + pt(9), (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
  dl->AddCircleFilled(c, pt(8), couleur_u32(p[FondSaisie]));
  // The ring takes the accent colour when chosen or hovered and the strong border otherwise. A
  // 4.5-point dot inside it marks the chosen option.
  dl->AddCircle(c, pt(8), couleur_u32(p[choisi || survole ? Accent : BordureForte]), 0, pt(1.3f));
  if (choisi) dl->AddCircleFilled(c, pt(4.5f), couleur_u32(p[Accent]));
  ImFont* f = polices_courantes().police(Famille::Gras, 14.5f);
  // The label starts 26 points in and is centred vertically on the ring.
  dl->AddText(f, f->FontSize, ImVec2(a.x + pt(26), c.y - t.y / 2), ImGui::GetColorU32(ImGuiCol_Text), libelle.data(),
              libelle.data() + libelle.size());
  if (zone.focus) marque_focus(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), pt(9));
  if (survole) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  noter_element(GenreTrace::Case, libelle, true, choisi);
  noter_focus(zone.focus);
  // Only the click is returned; the caller sets `vers_reseau` itself.
  return clic;
}

}  // namespace

void ecran_destination(AppMigration& app) {
  const Palette& p = app.palette;
  titre_ecran(p[TexteSecondaire], "Étape 3 : destination",
              app.parcours == Parcours::Formatage ? "Choisis un disque externe ou un NAS : surtout pas le disque qui sera formaté."
                                                  : "");
  // These flags are filled while the card is drawn and acted on after `fin_cadre`.
  bool parcourir = false, chercher = false;
  const Cadre cadre = debut_cadre(p[FondCarte], p[Bordure]);
  // This is the card's inner width: 16 points of padding are removed on each side.
  const float largeur = cadre.largeur - 2 * pt(16);
  if (choix_radio(p, "Vers un dossier (disque externe, clé USB, NAS)", !app.vers_reseau)) app.vers_reseau = false;
  {
    ImGui::Indent(pt(26));
    // The field width is the inner width less the 26-point indent and 190 points for the button,
    // clamped to 160–500. It is divided by `pt(1)` to match the other `cadre_arrondi` widths (110,
    // 130, 80), which are given in unscaled points. For example, at scale 1 with a 600-point card,
    // 600 − 26 − 190 = 384.
    const float champ = std::clamp(largeur - pt(26) - pt(190), pt(160), pt(500)) / pt(1);
    ImGui::BeginDisabled(app.vers_reseau);
    const float y0 = ImGui::GetCursorPosY();
    // The field is lowered 4 points and the button stays at `y0`, so the shorter field lines up
    // with the taller button.
    ImGui::SetCursorPosY(y0 + pt(4));
    cadre_arrondi(p, app.dossier_destination, champ, false, !app.vers_reseau, "E:\\  ou  \\\\NAS\\Sauvegardes");
    ImGui::SameLine();
    ImGui::SetCursorPosY(y0);
    parcourir = bouton_icone(p, app.cache_icones, "dossier_ouvrir", "Parcourir…", false, !app.vers_reseau).clique;
    ImGui::EndDisabled();
    // The protection-code row is shown only when the folder option is chosen.
    if (!app.vers_reseau) {
      const float y1 = ImGui::GetCursorPosY();
      ImGui::SetCursorPosY(y1 + pt(6));
      image_icone(app.cache_icones, "cadenas", p[TexteSecondaire], 18, 1.7f);
      ImGui::SameLine();
      ImGui::SetCursorPosY(y1 + pt(7));
      texte("Code de protection (mots de passe Wi-Fi et des sites) :");
      ImGui::SameLine();
      ImGui::SetCursorPosY(y1);
      cadre_arrondi(p, app.code_protection, 110, true, true, "");
      ImGui::SameLine();
      ImGui::SetCursorPosY(y1 + pt(8));
      if (bouton_lien("Nouveau code", 13, p[TexteAccent]).clique) nouveau_code_protection(app);
      texte_enroule("Il est demandé à la restauration et imprimé sur la fiche : à noter sur le bon de travail.",
                    p[TexteFaible], 12.5f);
    }
    ImGui::Unindent(pt(26));
  }
  // The network option is offered only outside the formatting flow, where the data must go to an
  // external disk.
  if (app.parcours != Parcours::Formatage) {
    espace(12);
    if (choix_radio(p, "Directement au nouveau PC (réseau)", app.vers_reseau)) app.vers_reseau = true;
    ImGui::Indent(pt(26));
    ImGui::BeginDisabled(!app.vers_reseau);
    const float y2 = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y2 + pt(11));
    texte("Nouveau PC :");
    ImGui::SameLine();
    ImGui::SetCursorPosY(y2 + pt(4));
    // The preview is the typed address, or "—" when the address is empty. It is replaced by the
    // found PC's line when one has that exact address.
    std::string apercu = app.adresse_ip.empty() ? std::string("—") : app.adresse_ip;
    for (const auto& pc : app.pc_trouves)
      if (pc.adresse == app.adresse_ip) apercu = ligne_pc_trouve(pc);
    if (liste_deroulante("##pc", pt(240), p, apercu)) {
      for (std::size_t i = 0; i < app.pc_trouves.size(); ++i) {
        // The index is pushed because two found PCs may render the same text.
        ImGui::PushID(static_cast<int>(i));
        if (ligne_liste(ligne_pc_trouve(app.pc_trouves[i]), app.pc_trouves[i].adresse == app.adresse_ip))
          app.adresse_ip = app.pc_trouves[i].adresse;
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::SetCursorPosY(y2 + pt(4));
    cadre_arrondi(p, app.adresse_ip, 130, false, app.vers_reseau, "ou adresse IP");
    ImGui::SameLine();
    ImGui::SetCursorPosY(y2);
    // While a search runs, the button reads "Recherche…" and is disabled, so a second search
    // cannot start on top of it.
    chercher = bouton_icone(p, app.cache_icones, "reseau", app.recherche_en_cours ? "Recherche…" : "Chercher", false,
                            app.vers_reseau && !app.recherche_en_cours)
                   .clique;
    const float y3 = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(y3 + pt(7));
    texte("Code affiché sur le nouveau PC :");
    ImGui::SameLine();
    ImGui::SetCursorPosY(y3);
    cadre_arrondi(p, app.code_nouveau_pc, 80, true, app.vers_reseau, "000000");
    ImGui::EndDisabled();
    texte_enroule("Sur le nouveau PC : Restaurer > « Recevoir par le réseau » affiche le code. Transfert chiffré.",
                  p[TexteFaible], 12.5f);
    ImGui::Unindent(pt(26));
  }
  fin_cadre(cadre);
  // Each action is checked again against `vers_reseau`, so a click only counts for the side that
  // is currently chosen.
  if (parcourir && !app.vers_reseau) parcourir_destination(app);
  if (chercher && app.vers_reseau) chercher_nouveaux_pc(app);
  espace(12);
  panneau_demarrage(app);
}

void panneau_demarrage(AppMigration& app) {
  const Palette& p = app.palette;
  const bool retour = bouton_icone(p, app.cache_icones, "retour", "Retour", false, true).clique;
  ImGui::SameLine();
  const char* libelle = app.vers_reseau                         ? "Envoyer au nouveau PC"
                        : app.parcours == Parcours::Formatage ? "Démarrer la sauvegarde"
                                                              : "Démarrer la capture";
  const bool demarrer = bouton_icone(p, app.cache_icones, "envoyer", libelle, true, true).clique;
  // "Retour" takes precedence when both buttons report a click in the same frame.
  if (retour)
    app.ecran = Ecran::ChoixElements;
  else if (demarrer)
    demarrer_depuis_destination(app);
}
