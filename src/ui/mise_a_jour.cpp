/*
 * Runs one frame of the window. The steps are the theme, job polling, close requests, the side
 * bar, the central panel, the modal, the capture mode and the delay before the next redraw, in a
 * fixed order. A signature tuple taken before and after the steps tells the shell whether visible
 * state changed. vue_affichee packs the screen and the open modals into one number, so that the
 * double-click filter can judge a second click against the view it lands on.
 */
#include "ui/mise_a_jour.h"

#include <imgui.h>

#include <cstdint>
#include <tuple>

#include "ui/actions.h"
#include "ui/barre_laterale.h"
#include "ui/dialogues.h"
#include "ui/ecrans/ecrans.h"
#include "ui/ecrans/rapport_restauration.h"
#include "ui/mode_capture.h"
#include "ui/style.h"
#include "ui/suivi.h"
#include "ui/theme.h"
#include "ui/widgets.h"
#include "socle/utf8.h"

namespace {

// What the user sees change from one frame to the next, beside the toolkit's own state.
auto signature(const AppMigration& app) {
  // Tuples compare member by member, so any single change here makes etat_change true.
  return std::make_tuple(app.ecran, app.parcours, app.dialogue.index(), app.palette_appliquee,
                         app.affichage_progression.has_value(), app.arret_avant.has_value(), app.theme,
                         app.dialogue_chemin.has_value(), app.fermeture_programmes.has_value());
}

// The screen and the modal on display, as the second click of a double-click is judged against them.
std::uint32_t vue_affichee(const AppMigration& app) {
  // The screen sits in the low bits, the dialogue variant index at bit 8, and the three modal
  // flags at bits 16, 17 and 18. For example, screen value 3 with dialogue index 2 and a path
  // dialog open gives 3 | 0x200 | 0x10000 = 0x10203.
  return static_cast<std::uint32_t>(app.ecran) | static_cast<std::uint32_t>(app.dialogue.index()) << 8 |
         static_cast<std::uint32_t>(app.dialogue_chemin.has_value()) << 16 |
         static_cast<std::uint32_t>(app.fermeture_programmes.has_value()) << 17 |
         static_cast<std::uint32_t>(app.arret_avant.has_value()) << 18;
}

}  // namespace

void appliquer_theme(AppMigration& app, PreferenceSysteme preference) {
  // apparence is a number where 1 means dark, as the `apparence == 1` below shows. The early
  // return keeps the toolkit style from being rebuilt every frame.
  const std::uint8_t apparence = apparence_voulue(app.theme, preference);
  if (app.palette_appliquee == apparence) return;
  app.palette = palette_apparence(apparence);
  ImGui::GetStyle() = style_theme(app.palette, apparence == 1, app.polices.echelle);
  app.palette_appliquee = apparence;
}

void traiter_fermeture(AppMigration& app, ContexteTrame& trame) {
  // Once the close is confirmed, a close request passes through untouched.
  if (!trame.fermeture_demandee || app.fermeture_confirmee) return;
  // A folder being opened is only being read: nothing to lose, no question.
  const bool ouverture = app.affichage_progression && app.affichage_progression->genre == GenreTache::Ouverture;
  if (!app.affichage_progression || ouverture) {
    // An opening is stopped through its cancel flag, and the window is left to close after the
    // password exports are cleared.
    if (ouverture && app.affichage_progression->progression) app.affichage_progression->progression->annuler.store(true);
    effacer_exports_mots_de_passe(app);
  } else {
    trame.garder_ouverte = true;
    app.dialogue = dialogue_transfert_en_cours();
  }
  // This runs in both branches, so a reception is told to stop even while the question is being
  // asked.
  if (app.reception && app.reception->arret) app.reception->arret->store(true);
}

void dessiner_panneau_central(AppMigration& app) {
  const ImGuiViewport* vue = ImGui::GetMainViewport();
  // The bar is clamped to the viewport width, and the panel keeps at least one pixel of width.
  const float barre = std::min(pt(largeur_barre_laterale), vue->WorkSize.x);
  ImGui::SetNextWindowPos(ImVec2(vue->WorkPos.x + barre, vue->WorkPos.y));
  ImGui::SetNextWindowSize(ImVec2(std::max(vue->WorkSize.x - barre, 1.0f), vue->WorkSize.y));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, couleur_vec4(app.palette[FondPage]));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(32), pt(22)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // The name shown by the toolkit's window switcher (Ctrl+Tab).
  const char* nom = "Écran###panneau_central";
  const BarreDefilante defilement = avant_fenetre_defilante(app.palette, nom);
  ImGui::Begin(nom, nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  apres_debut_defilante(defilement);
  // The three style variables and the colour are popped right after Begin, so they shape this
  // window but not the widgets drawn inside it.
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  // 26 points above the content, 22 below.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(4));
  panneau_central(app);
  ImGui::End();
}

void traiter_modale(AppMigration& app, ContexteTrame& trame) {
  // Only one modal is drawn per frame, in this order of precedence: the stop, the closing of
  // programs, the path dialog, then the ordinary dialogue.
  if (app.arret_avant) {
    dessiner_arret_en_cours(app);
    return;
  }
  if (app.fermeture_programmes) {
    dessiner_fermeture_programmes(app);
    return;
  }
  if (sonder_dialogue_chemin(app)) {
    dessiner_dialogue_chemin(app);
    return;
  }
  const ReponseModale r = dessiner_modale(app);
  // The dialogue is cleared before the action runs, so a dialogue that the action opens survives.
  if (r.fermer) app.dialogue = std::monostate{};
  // Only actions numbered up to action_arreter_et_quitter are executed from the modal.
  if (r.action && *r.action <= action_arreter_et_quitter) executer_action(app, *r.action, trame);
}

void mode_capture_ecran(AppMigration& app, ContexteTrame& trame) {
  const auto chemin = variable_kvt("KVT_CAPTURE");
  if (!chemin) return;
  // Automation runs only on the frame whose number equals 25, so it starts once.
  if (trame.numero == trame_automatisation) {
    switch (automatisation(variable_kvt("KVT_AUTO"))) {
      case Automatisation::Capture:
        app.dossier_destination = variable_kvt("KVT_DEST").value_or("");
        demarrer_capture(app, elements_selectionnes(app));
        break;
      case Automatisation::Restauration:
        if (auto cible = variable_kvt("KVT_CIBLE")) {
          // The target folder from KVT_CIBLE goes first in the list and is selected as profile 0
          // before the restore starts.
          app.dossiers_cibles.insert(app.dossiers_cibles.begin(), chemin_utf8(*cible));
          app.index_profil_cible = 0;
        }
        demarrer_restauration(app);
        break;
      case Automatisation::Aucune: break;
    }
  }
  // An automatic restore leaves its migration report written and opened, as "Voir / imprimer le rapport" does.
  if (app.ecran == Ecran::RapportRestauration && !app.rapport_automatique &&
      automatisation(variable_kvt("KVT_AUTO")) == Automatisation::Restauration) {
    // The flag keeps the report from being written again on the frames that follow.
    app.rapport_automatique = true;
    ecrire_rapport_migration(app);
  }
  if (trame.numero == trame_a_propos && variable_kvt("KVT_CAPTURE_APROPOS")) app.dialogue = APropos{};
  // The image waits for the system's theme to be known, so that it shows what the user sees.
  if (trame.numero >= trame_de_capture(variable_kvt("KVT_CAPTURE_IMAGE")) && !app.capture_demandee &&
      trame.preference_connue) {
    trame.demander_capture = true;
    app.capture_demandee = true;
  }
  // Only the captured frame is rendered: software rendering of the others would only cost time.
  trame.afficher = false;
  if (trame.capture) {
    depremultiplier(trame.capture->pixels);
    (void)ecrire_capture(*chemin, *trame.capture);
    app.fermeture_confirmee = true;
    trame.fermer = true;
  }
  // This overrides the delay from delai_redessin with 30 ms, so that frames keep coming and their
  // numbers keep advancing in capture mode.
  trame.redessiner_dans = 0.03;
}

std::optional<double> delai_redessin(const AppMigration& app) {
  // Modals come first at 100 ms, then the waiting screens, then a followed job, at 250 ms each;
  // otherwise no timed redraw.
  if (app.arret_avant) return 0.1;
  if (app.dialogue_chemin) return 0.1;  // the dialog's answer is looked for
  if (app.fermeture_programmes) return 0.1;  // so is the end of the closing
  switch (app.ecran) {
    case Ecran::Nettoyage:
    case Ecran::ChoixElements:
    case Ecran::Destination:
    case Ecran::AttenteAncienPc:
    case Ecran::ChoixRestauration: return 0.25;
    default: break;
  }
  if (app.affichage_progression) return 0.25;
  return std::nullopt;
}

void mise_a_jour(AppMigration& app, ContexteTrame& trame) {
  debut_trame_clavier();
  // Taken before any step changes the state.
  const auto avant = signature(app);
  appliquer_theme(app, trame.preference);
  sonder_travaux(app);
  traiter_fermeture(app, trame);
  // The view at the start of the frame goes to the filter, and the view left at the end is
  // recorded for the next frame.
  filtrer_double_clic(vue_affichee(app));
  dessiner_barre_laterale(app);
  dessiner_panneau_central(app);
  traiter_modale(app, trame);
  suivre_arret(app, trame);
  trame.redessiner_dans = delai_redessin(app);
  // Runs after the redraw delay is set, so the capture mode can replace it.
  mode_capture_ecran(app, trame);
  trame.etat_change = signature(app) != avant;
  suivre_vue_du_clic(vue_affichee(app));
  fin_trame_clavier();
}
