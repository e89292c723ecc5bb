/*
 * Draws the restore-choice screen: an identity band with the target, customer, technician, voucher
 * number and protection code. Below it a scrolling area holds the Linux package plan or the winget
 * packages, the manifest's elements and the password summary, followed by the Restaurer button and
 * its note. The long lists are tables walked by ImGuiListClipper, so they need rows of one fixed
 * height, hauteur_rangee. The restore decision also lives here. etat_code_restauration asks for
 * the entered code to be checked and reads the answer. poursuivre_restauration gathers checked IDs
 * and package counts into an EntreeRestaurer, then lets verifier_restaurer choose between showing
 * a dialog, asking about programs to close, or starting the restore.
 */
#include "ui/ecrans/choix_restauration.h"

#include <imgui.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "socle/utf8.h"
#include "plateforme/environnement.h"
#include "ui/actions.h"
#include "ui/ecrans/cadres.h"
#include "ui/ecrans/outils_restauration.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/taches_nouveau_pc.h"
#include "ui/widgets.h"
#include "vers_linux/vers_linux.h"
#include "win/profils.h"

namespace {

// The height, in points, of a column of the identity band: the step between wrapped rows and the
// size of the final spacer.
constexpr float hauteur_colonne = 58;

// The height of a table row of the lists: a line and the cell's margins above and below it, the same for
// every row whatever it holds (the list clipper counts on it).
float hauteur_rangee() { return pt(hauteur_ligne_liste) + 2 * ImGui::GetStyle().CellPadding.y; }

// A column of the identity band, `largeur` points wide: its caption, then its field (`contenu` points wide);
// on a new row when the field would not fit in what the window leaves.
template <class Champ>
void colonne_identite(const Palette& p, float& x, float debut, float fin, float& y, float largeur, float contenu,
                      std::string_view legende, Champ&& champ) {
  // A column never wraps when it is first on its row (x == debut). Only its field must fit; its
  // trailing gap may overflow. With debut 0 and fin 700 after columns of 260, 200 and 160 (x =
  // 620), a 90-point field gives 710 > 700, so y drops by 66 points at scale 1.
  if (x > debut && x + pt(contenu) > fin) {
    x = debut;
    y += pt(hauteur_colonne) + pt(8);
  }
  // Columns are placed by absolute screen position, not by SameLine.
  ImGui::SetCursorScreenPos(ImVec2(x, y));
  ImGui::BeginGroup();
  texte_gras(legende, 13, p[TexteSecondaire]);
  champ();
  ImGui::EndGroup();
  x += pt(largeur);
}

void voyant_code(AppMigration& app) {
  cadre_arrondi(app.palette, app.code_restauration, 100, true, true, "");
  const std::optional<bool> etat = etat_code_restauration(app);
  // No code or no témoin means no icon at all.
  if (!etat) return;
  ImGui::SameLine(0, pt(8));
  // The 18-point icon is centred vertically against the field just drawn.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (ImGui::GetItemRectSize().y - pt(18)) / 2);
  image_icone(app.cache_icones, *etat ? "ok" : "erreur", app.palette[*etat ? Succes : Avertissement], 18, 1.8f);
}

void barre_identite_restauration(AppMigration& app) {
  const Palette& p = app.palette;
  CarteEncadree cadre(p, p[FondCarte], ImGui::GetContentRegionAvail().x, pt(16), pt(16), pt(14));
  const float debut = ImGui::GetCursorScreenPos().x;
  const float fin = debut + cadre.largeur_interieure();
  float x = debut, y = ImGui::GetCursorScreenPos().y;
  if (app.sous_linux) {
    colonne_identite(p, x, debut, fin, y, 260, 240, "Restaurer dans", [&] {
      // An empty box is shown when there is no target folder.
      boite_lecture_seule(p, app.dossiers_cibles.empty() ? std::string() : texte_chemin(app.dossiers_cibles.front()),
                          240, 28);
    });
  } else {
    colonne_identite(p, x, debut, fin, y, 260, 240, "Restaurer dans le profil", [&] {
      std::vector<std::string> libelles;
      const auto moi = profil_courant_utilisateur();
      for (const auto& c : app.dossiers_cibles) libelles.push_back(libelle_cible(c, moi));
      // This overload takes the label vector and writes the chosen index into index_profil_cible.
      liste_deroulante(p, "cible", libelles, app.index_profil_cible, 240);
    });
  }
  colonne_identite(p, x, debut, fin, y, 200, 180, "Client",
                   [&] { cadre_arrondi(p, app.client, 164, false, true, ""); });
  colonne_identite(p, x, debut, fin, y, 160, 140, "Technicien",
                   [&] { cadre_arrondi(p, app.technicien, 124, false, true, ""); });
  colonne_identite(p, x, debut, fin, y, 110, 90, "No de bon",
                   [&] { cadre_arrondi(p, app.numero_bon, 74, false, true, ""); });
  // The code column exists only when the manifest carries a témoin.
  if (app.manifeste.temoin)
    colonne_identite(p, x, debut, fin, y, 170, 142, "Code de protection", [&] { voyant_code(app); });
  // The columns were placed absolutely, so the layout cursor has to be returned to the last row's
  // start. A one-column-tall spacer then moves the layout below the band.
  ImGui::SetCursorScreenPos(ImVec2(debut, y));
  ImGui::Dummy(ImVec2(1, pt(hauteur_colonne)));
}

void bouton_restaurer(AppMigration& app) {
  const Palette& p = app.palette;
  // The button stays disabled until restaurer_possible holds.
  if (bouton_icone(p, app.cache_icones, "recevoir", "Restaurer", true, restaurer_possible(app)).clique)
    cliquer_restaurer(app);
  espace(12);
  texte_enroule("Les fichiers identiques déjà présents sont sautés ; les versions différentes sont gardées toutes les "
                "deux.",
                p[TexteSecondaire], 12.5f);
}

}  // namespace

// Returns no value when the manifest has no témoin or the trimmed code is empty. Otherwise the
// check is requested for this code and témoin, and the answer reponse_verification_code holds is
// returned; an empty answer leaves the icon hidden.
std::optional<bool> etat_code_restauration(AppMigration& app) {
  if (!app.manifeste.temoin) return std::nullopt;
  const std::string code(rogner(app.code_restauration));
  if (code.empty()) return std::nullopt;
  demander_verification_code(app.verification_code, code, *app.manifeste.temoin);
  return reponse_verification_code(*app.verification_code, code, *app.manifeste.temoin);
}

bool restaurer_possible(const AppMigration& app) {
  // Under Linux the package plan must exist. Under Windows the winget check must have ended,
  // unless the source had no winget packages.
  if (app.sous_linux) return app.plan_reinstallation.has_value();
  return app.paquets_a_installer.has_value() || app.logiciels.winget.empty();
}

void cliquer_restaurer(AppMigration& app) { poursuivre_restauration(app, EtapeRestaurer::Debut); }

// `depuis` lets a caller resume the checks at a later step instead of from the start.
void poursuivre_restauration(AppMigration& app, EtapeRestaurer depuis) {
  EntreeRestaurer e;
  e.ids = ids_coches_restauration(app.manifeste, app.coches_restauration, app.sous_linux);
  if (app.sous_linux) {
    // Under Linux the count is the checked native entries plus the checked Flatpak entries; with
    // no plan yet, it is left at its default.
    if (app.plan_reinstallation)
      e.paquets = entrees_cochees(app.plan_reinstallation->natifs, app.coches_paquets_linux).size() +
                  entrees_cochees(app.plan_reinstallation->flatpaks, app.coches_flatpak).size();
  } else {
    e.paquets = paquets_coches(app).size();
  }
  e.temoin = app.manifeste.temoin;
  e.code = app.code_restauration;
  e.linux = app.sous_linux;
  // The worker's answer when it is there for this code; else one run now.
  const VerificateurCode verifier = [&app](CodeSaisi code, TemoinManifeste temoin) {
    if (auto r = reponse_verification_code(*app.verification_code, std::string(code.texte), std::string(temoin.base64)))
      return *r;
    return code_ouvre_temoin(code, temoin);
  };
  // The running-process test is passed as a callable, so verifier_restaurer decides whether and
  // when to evaluate it.
  IssueRestaurer issue = verifier_restaurer(e, verifier, [] { return processus_en_cours(); }, depuis);
  if (auto* avis = std::get_if<Avis>(&issue)) {
    app.dialogue = std::move(*avis);
  } else if (auto* q = std::get_if<QuestionFermeture>(&issue)) {
    app.dialogue = std::move(q->dialogue);
    app.programmes_a_fermer = std::move(q->programmes);
  } else {
    // Neither a notice nor a question means every check passed.
    demarrer_restauration(app);
  }
}

void ecran_choix_restauration(AppMigration& app) {
  const Palette& p = app.palette;
  titre_ecran(p[TexteSecondaire], "Choisir quoi restaurer", sous_titre_choix_restauration(app.manifeste));
  barre_identite_restauration(app);
  espace(8);
  // The bottom row: the button, 12 points, the note (one or two lines).
  const float note = mesurer_texte("Ag", Famille::Texte, 12.5f).y;
  // A 40-point button, a 12-point gap, two note lines and two item spacings. The list area keeps
  // at least 80 points even when little height is left.
  const float bas = pt(40) + pt(12) + note * 2 + ImGui::GetStyle().ItemSpacing.y * 2;
  const float hauteur = std::max(ImGui::GetContentRegionAvail().y - bas, pt(80));
  // A transparent child background lets the lists sit directly on the window.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  const BarreDefilante barre = avant_fenetre_defilante(p, "##listes_restauration");
  ImGui::BeginChild("##listes_restauration", ImVec2(0, hauteur), false, ImGuiWindowFlags_NavFlattened);
  apres_debut_defilante(barre);
  listes_choix_restauration(app);
  ImGui::EndChild();
  ImGui::PopStyleColor();
  espace(8);
  bouton_restaurer(app);
}

void listes_choix_restauration(AppMigration& app) {
  const Palette& p = app.palette;
  auto entete = [&](std::string_view t) {
    espace(10);
    texte_gras(t, 11.5f, p[TexteFaible]);
  };
  const float disponible = ImGui::GetContentRegionAvail().x;

  // Linux package plan.
  if (app.sous_linux) {
    entete(entete_plan_linux(app.plan_reinstallation));
    if (!app.plan_reinstallation) {
      tourniquet(14, p[Accent]);
      ImGui::SameLine(0, pt(8));
      texte("Recherche des équivalents Linux et vérification des dépôts…", Famille::Texte, 14, p[TexteSecondaire]);
    } else {
      const PlanLinux& plan = *app.plan_reinstallation;
      if (plan.distribution.famille.empty())
        texte_enroule("Distribution non reconnue : les paquets ne peuvent pas être installés automatiquement.",
                      p[Avertissement]);
      // The label column gets 45% of the width, at least 200 points; the detail column stretches.
      const float colonne_libelle = std::max(0.45f * disponible, pt(200));
      // The check vectors follow the plan's sizes in each frame; new entries start unchecked.
      app.coches_paquets_linux.resize(plan.natifs.size(), false);
      app.coches_flatpak.resize(plan.flatpaks.size(), false);
      // Native entries and then Flatpaks share one index space for the clipper. With 3 native
      // entries, k = 3 is Flatpak j = 0.
      const std::size_t lignes = plan.natifs.size() + plan.flatpaks.size();
      if (lignes > 0 && ImGui::BeginTable("##plan", 2, ImGuiTableFlags_NoPadOuterX)) {
        ImGui::TableSetupColumn("paquet", ImGuiTableColumnFlags_WidthFixed, colonne_libelle);
        ImGui::TableSetupColumn("detail", ImGuiTableColumnFlags_WidthStretch);
        // Only the rows in view are laid out.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(lignes));
        while (clipper.Step()) {
          for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const bool natif = i < plan.natifs.size();
            const std::size_t j = natif ? i : i - plan.natifs.size();
            const EntreePlan& e = natif ? plan.natifs[j] : plan.flatpaks[j];
            std::vector<bool>& coches = natif ? app.coches_paquets_linux : app.coches_flatpak;
            ImGui::TableNextRow(ImGuiTableRowFlags_None, hauteur_rangee());
            ImGui::TableSetColumnIndex(0);
            // Two ID levels keep native entry 0 and Flatpak entry 0 apart.
            ImGui::PushID(natif ? "natifs" : "flatpaks");
            ImGui::PushID(static_cast<int>(j));
            bool coche = coches[j];
            if (case_a_cocher(p, coche, texte_affiche(e.libelle), true).change) coches[j] = coche;
            ImGui::PopID();
            ImGui::PopID();
            ImGui::TableSetColumnIndex(1);
            // A 6-point drop aligns the 12-point detail with the checkbox label.
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(6));
            texte(texte_affiche(natif ? detail_paquet_natif(e) : detail_flatpak(e)), Famille::Texte, 12,
                  p[TexteFaible]);
          }
        }
        ImGui::EndTable();
      }
      if (!plan.natifs.empty())
        texte_enroule("Une seule demande du mot de passe administrateur pour tous les paquets.", p[TexteSecondaire],
                      12.5f);
      if (plan.natifs.empty() && plan.flatpaks.empty())
        texte_enroule("   Rien à installer automatiquement.", p[TexteSecondaire]);
      // Inside this lambda's scope, this local name hides the ligne_liste declared in cadres.h. A
      // line is drawn only when the function returns one.
      auto ligne_liste = [&](const std::optional<std::string>& l) {
        if (l) texte_enroule(texte_sur_une_ligne(*l, longueur_max_ligne_liste), p[TexteSecondaire]);
      };
      ligne_liste(ligne_deja_installes(app.paquets_linux_installes));
      const std::pair<std::string_view, const std::vector<EntreePlan>*> groupes[] = {
          {"À télécharger chez l'éditeur", &plan.a_telecharger},
          {"Absents des dépôts", &plan.absents_depots},
          {"Version navigateur", &plan.version_web},
          {"Avec Wine", &plan.avec_wine},
      };
      for (const auto& [nom, liste] : groupes) ligne_liste(ligne_groupe_plan(nom, *liste));
      ligne_liste(ligne_sans_equivalent(plan.sans_equivalent));
    }
  }

  // Winget packages (Windows).
  if (!app.sous_linux && !app.logiciels.winget.empty()) {
    entete("LOGICIELS À RÉINSTALLER (WINGET) — AVANT LES DONNÉES");
    bool relancer = false;
    // paquets_a_installer has three states: absent while the check runs, present but empty when
    // winget is missing, and a list otherwise.
    if (!app.paquets_a_installer) {
      tourniquet(14, p[Accent]);
      ImGui::SameLine(0, pt(8));
      texte(app.etat_verification->lire(), Famille::Texte, 14, p[TexteSecondaire]);
    } else if (!*app.paquets_a_installer) {
      texte_enroule(app.erreur_verification->lire().value_or("winget est absent sur ce PC."), p[Avertissement]);
      // The retry is only noted here and started after the whole block, at the end of the winget
      // branch.
      relancer = bouton_texte(p, "Réessayer l'installation de winget", false).clique;
      ImGui::SameLine(0, pt(10));
      ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(9));
      texte("— ou restaurer sans réinstaller les logiciels (liste au rapport).", Famille::Texte, 14,
            p[TexteSecondaire]);
    } else {
      const auto& paquets = **app.paquets_a_installer;
      // Resized in each frame so that the index i below is always within the checks.
      app.coches_paquets.resize(paquets.size(), false);
      if (paquets.empty())
        texte_enroule("   Tous les logiciels winget de l'ancien PC sont déjà installés.", p[Succes]);
      // The name and the id in two columns: a long name is cut in its own column and leaves the id in view.
      if (!paquets.empty() && ImGui::BeginTable("##paquets", 2, ImGuiTableFlags_NoPadOuterX)) {
        ImGui::TableSetupColumn("nom", ImGuiTableColumnFlags_WidthFixed, std::max(0.6f * disponible, pt(200)));
        ImGui::TableSetupColumn("id", ImGuiTableColumnFlags_WidthStretch);
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(paquets.size()));
        while (clipper.Step()) {
          for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
            const auto i = static_cast<std::size_t>(k);
            ImGui::TableNextRow(ImGuiTableRowFlags_None, hauteur_rangee());
            ImGui::TableSetColumnIndex(0);
            ImGui::PushID(k);
            bool coche = app.coches_paquets[i];
            // A package without a name shows its ID instead.
            if (case_a_cocher(p, coche, texte_affiche(paquets[i].nom.empty() ? paquets[i].id : paquets[i].nom), true)
                    .change)
              app.coches_paquets[i] = coche;
            ImGui::TableSetColumnIndex(1);
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(6));
            // The ID is cut to the stretch column's width, so a long ID never pushes past the
            // table.
            texte_tronque(texte_affiche(paquets[i].id), ImGui::GetContentRegionAvail().x, Famille::Texte, 12,
                          p[TexteFaible]);
            ImGui::PopID();
          }
        }
        ImGui::EndTable();
      }
    }
    if (relancer) lancer_verification_logiciels(app);
  }

  liste_elements_restauration(app, disponible);

  // Site passwords.
  if (!app.manifeste.mots_de_passe.empty()) {
    entete("MOTS DE PASSE DES SITES");
    texte_enroule(ligne_mots_de_passe_restauration(app.manifeste.mots_de_passe.size()), p[TexteSecondaire]);
  }
  espace(10);
}

// The display lines are cached in app.lignes_restauration. They are rebuilt only when
// lignes_a_jour reports them stale for this manifest and platform.
void liste_elements_restauration(AppMigration& app, float disponible) {
  const Palette& p = app.palette;
  const auto& elements = app.manifeste.elements;
  app.coches_restauration.resize(elements.size(), false);
  if (!lignes_a_jour(app.lignes_restauration, app.manifeste, app.sous_linux))
    app.lignes_restauration = lignes_choix_restauration(app.manifeste, app.sous_linux);
  const std::vector<LigneChoix>& lignes = app.lignes_restauration.lignes;
  // With no lines there is no spacing and no table.
  if (lignes.empty()) return;
  espace(10);
  if (!ImGui::BeginTable("##elements", 2, ImGuiTableFlags_NoPadOuterX)) return;
  ImGui::TableSetupColumn("nom", ImGuiTableColumnFlags_WidthFixed, std::max(disponible - pt(110), pt(120)));
  ImGui::TableSetupColumn("taille", ImGuiTableColumnFlags_WidthStretch);
  std::optional<std::string> basculer;
  // Every line has the same height: only those in view are laid out, whatever the list's length.
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(lignes.size()));
  while (clipper.Step()) {
    for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
      const LigneChoix ligne = lignes[static_cast<std::size_t>(k)];
      const ManElement& e = elements[ligne.element];
      ImGui::TableNextRow(ImGuiTableRowFlags_None, hauteur_rangee());
      ImGui::TableSetColumnIndex(0);
      ImGui::PushID(static_cast<int>(ligne.element));
      switch (ligne.genre) {
        case GenreLigneChoix::Categorie: {
          // The heading sits at the bottom of its line, close to its first element.
          ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(hauteur_ligne_liste) - pt(17));
          texte_gras(majuscules(texte_affiche(e.cat)), 11.5f, p[TexteFaible]);
          ImGui::SameLine(0, pt(12));
          if (lien_texte("tout / rien", 13, p[TexteAccent], false).clique) basculer = e.cat;
          break;
        }
        case GenreLigneChoix::Element: {
          // Under Linux, a Windows-only element is shown unchecked and disabled, and its stored
          // check is never written.
          const bool windows_seul = app.sous_linux && id_propre_windows(e.id);
          bool coche = windows_seul ? false : bool(app.coches_restauration[ligne.element]);
          if (case_a_cocher(p, coche, texte_affiche(e.nom), !windows_seul).change)
            app.coches_restauration[ligne.element] = coche;
          if (e.taille != 0) {
            ImGui::TableSetColumnIndex(1);
            const std::string taille = taille_lisible(e.taille);
            // The size is right-aligned by moving the cursor by the space left in the column,
            // never a negative amount.
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, ImGui::GetContentRegionAvail().x -
                                                                             mesurer_texte(taille).x));
            ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pt(6));
            texte(taille, Famille::Texte, 14, p[TexteSecondaire]);
          }
          break;
        }
        case GenreLigneChoix::Note:
          ImGui::SetCursorPosX(ImGui::GetCursorPosX() + pt(28));
          texte_tronque(texte_affiche(note_element_restauration(e, app.sous_linux)),
                        ImGui::GetContentRegionAvail().x, Famille::Texte, 12, p[TexteFaible]);
          break;
      }
      ImGui::PopID();
    }
  }
  ImGui::EndTable();
  // The category toggle is applied after EndTable, so no checks change while the table is drawn.
  if (basculer) basculer_categorie(app.manifeste, app.coches_restauration, *basculer, app.sous_linux);
}
