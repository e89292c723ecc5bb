/*
 * Draws the restore result screen and then carries out the technician's requests. The drawing
 * functions only fill a Demandes record, and ecran_rapport_restauration acts on it once the whole
 * screen is drawn, in a fixed order: import, erasing, report, profile, then home. The stored
 * result is a variant whose index 1 holds a failure text and index 0 a summary with per-software
 * results; vue_resultat turns the latter into a failure, partial or success view. The report is
 * written as HTML into the target's Documents with the home owner's rights and then opened; the
 * profile save asks for a folder and writes from a callback.
 */
#include "ui/ecrans/rapport_restauration.h"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "elements/navigateurs.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/heure_locale.h"
#include "plateforme/processus.h"
#include "restauration/garde_maison.h"
#include "restauration/rapport_html.h"
#include "ui/actions.h"
#include "ui/dialogue_fichier.h"
#include "ui/dialogues.h"
#include "ui/ecrans/flux.h"
#include "ui/ecrans/outils_restauration.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/widgets.h"
#include "vers_linux/maison.h"
#include "vers_linux/profils_linux.h"
#include "win/profils.h"

namespace fs = std::filesystem;

namespace {

// What the technician asked for in this frame, carried out once the screen is drawn.
struct Demandes {
  // Holds the browser key and the decrypted file's path for ouvrir_import_mots_de_passe.
  std::optional<std::pair<std::string, fs::path>> import;
  bool effacement = false;
  bool rapport = false;
  bool profil = false;
  bool accueil = false;
};

void carte_resultats(AppMigration& app, const BilanRestauration& bilan, const std::vector<ResultatLogiciel>& resultats,
                     float largeur) {
  const Palette& p = app.palette;
  CarteEncadree cadre(p, p[FondCarte], largeur, pt(16), pt(16), pt(14));
  // The software line and the failures under it appear only when ligne_logiciels has something to
  // say.
  if (auto l = ligne_logiciels(resultats)) {
    texte_a_puce(*l);
    for (const auto& echec : lignes_echecs_logiciels(resultats)) texte_enroule(echec, p[Avertissement]);
  }
  for (const auto& f : bilan.faits) texte_a_puce(ligne_fait(f));
  // When there are neither software results nor done elements, one muted bullet stands in for
  // them.
  if (resultats.empty() && bilan.faits.empty()) texte_a_puce("•  Rien à restaurer.", p[TexteSecondaire]);
}

void carte_import(AppMigration& app, const BilanRestauration& bilan, float largeur, Demandes& d) {
  const Palette& p = app.palette;
  CarteEncadree cadre(p, p[FondCarte], largeur, pt(16), pt(16), pt(14));
  image_icone(app.cache_icones, "cadenas", p[Accent], 18, 1.8f);
  ImGui::SameLine(0, pt(8));
  texte_gras("Mots de passe des sites à importer", 14);
  texte_enroule("Dans le navigateur : page des mots de passe > Importer > choisir le fichier. Puis effacer les "
                "fichiers.",
                p[TexteSecondaire], 12.5f);
  for (std::size_t i = 0; i < bilan.mots_de_passe.size(); ++i) {
    const FichierMotsDePasse& f = bilan.mots_de_passe[i];
    // Each row gets its own ID, so the identical "Ouvrir l'import" links do not collide.
    ImGui::PushID(static_cast<int>(i));
    ImGui::Dummy(ImVec2(pt(26), 1));
    ImGui::SameLine(0, 0);
    const Navigateur* n = navigateur_par_cle(f.navigateur);
    // A browser key with no known entry is shown as it is.
    texte(n ? std::string_view(n->nom) : std::string_view(f.navigateur));
    ImGui::SameLine(0, pt(12));
    // A click only records the request; it is carried out after drawing.
    if (lien_texte("Ouvrir l'import", 13, p[TexteAccent], true).clique) d.import = {f.navigateur, f.chemin};
    ImGui::PopID();
  }
  espace(8);
  if (bouton_icone(p, app.cache_icones, "corbeille", "Effacer les fichiers de mots de passe", false, true).clique)
    d.effacement = true;
}

void carte_a_faire(AppMigration& app, const BilanRestauration& bilan, float largeur) {
  const Palette& p = app.palette;
  CarteEncadree cadre(p, p[FondCarte], largeur, pt(16), pt(16), pt(14));
  texte_gras("À faire", 14);
  // The bullet is added so texte_a_puce hangs the wrapped lines under the text.
  for (const auto& l : bilan.a_faire) texte_a_puce("•  " + l, p[TexteSecondaire]);
  for (const auto& c : bilan.comptes) texte_enroule(ligne_compte(c), p[TexteSecondaire], 12.5f);
}

void boutons_rapport(AppMigration& app, Demandes& d) {
  const Palette& p = app.palette;
  if (bouton_icone(p, app.cache_icones, "fichier", "Voir / imprimer le rapport", true, true).clique) d.rapport = true;
  std::error_code e;
  // The profile button appears only when the migration folder holds the profile file; the
  // error-code overload turns a failed check into "absent" instead of an exception.
  if (fs::exists(app.dossier_migration / "reglages" / "profil-vendrix.json", e)) {
    ImGui::SameLine(0, pt(10));
    if (bouton_texte(p, "Enregistrer comme profil Vendrix…", false).clique) d.profil = true;
  }
  ImGui::SameLine(0, pt(10));
  if (bouton_icone(p, app.cache_icones, "maison", "Accueil", false, true).clique) d.accueil = true;
}

// "Migration terminée": in the success colour, or in the warning colour with the number of elements not
// restored when some failed.
void bandeau_migration_terminee(AppMigration& app, const BilanRestauration& bilan, bool partielle) {
  const Palette& p = app.palette;
  const Couleur couleur = partielle ? p[Avertissement] : p[Succes];
  image_icone(app.cache_icones, partielle ? "attention" : "ok", couleur, 34, 1.8f);
  ImGui::SameLine(0, pt(10));
  // Shifts the 26-point title down so it is centred against the 34-point icon.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (pt(34) - mesurer_texte("M", Famille::Gras, 26).y) / 2);
  texte_gras("Migration terminée", 26, couleur);
  if (partielle) texte_enroule(ligne_elements_non_restaures(bilan), couleur, 14);
  espace(10);
}

void vue_succes(AppMigration& app, Demandes& d, bool partielle) {
  // std::get<0> is valid here because the caller reaches this view only for index 0.
  const auto& [bilan, resultats] = std::get<0>(*app.bilan_restauration);
  bandeau_migration_terminee(app, bilan, partielle);
  const Palette& p = app.palette;
  // The scroll area takes the remaining height less 70 points for the buttons row, but never less
  // than 200 points.
  const float hauteur = std::max(ImGui::GetContentRegionAvail().y - pt(70), pt(200));
  // The transparent child background is pushed before BeginChild and popped after EndChild.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
  const BarreDefilante barre = avant_fenetre_defilante(p, "##resultats");
  // NavFlattened lets keyboard navigation move between the cards inside the scroll area and the
  // buttons below it.
  ImGui::BeginChild("##resultats", ImVec2(0, hauteur), false, ImGuiWindowFlags_NavFlattened);
  apres_debut_defilante(barre);
  const float largeur = ImGui::GetContentRegionAvail().x;
  carte_resultats(app, bilan, resultats, largeur);
  if (!bilan.mots_de_passe.empty()) {
    espace(8);
    carte_import(app, bilan, largeur, d);
  }
  if (!bilan.a_faire.empty() || !bilan.comptes.empty()) {
    espace(8);
    carte_a_faire(app, bilan, largeur);
  }
  if (auto l = ligne_non_copies(bilan.abimes.size(), bilan.journal.size())) {
    espace(8);
    texte_enroule(*l, p[Avertissement]);
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
  espace(10);
  boutons_rapport(app, d);
}

void vue_echec(AppMigration& app, const std::string& echec) {
  const Palette& p = app.palette;
  texte_gras("La restauration n'a pas abouti", 26, p[Avertissement]);
  texte_enroule(echec);
  espace(14);
  if (bouton_texte(p, "Revenir", true).clique) app.ecran = Ecran::ChoixRestauration;
}

}  // namespace

void ecran_rapport_restauration(AppMigration& app) {
  Demandes d;
  if (app.bilan_restauration) {
    if (const auto* echec = std::get_if<1>(&*app.bilan_restauration)) {
      vue_echec(app, *echec);
    } else {
      const auto& [bilan, resultats] = std::get<0>(*app.bilan_restauration);
      // A restore that brought nothing across is a failure, told by its first failure.
      switch (vue_resultat(bilan, resultats)) {
        case VueResultat::Echec:
          // A failure with no recorded first failure falls back to the generic unknown-error text.
          vue_echec(app, bilan.premier_echec.value_or(std::string(texte_erreur_inconnue)));
          break;
        case VueResultat::Partielle: vue_succes(app, d, true); break;
        case VueResultat::Succes: vue_succes(app, d, false); break;
      }
    }
  }
  // The requests run only after the whole screen has been drawn for this frame, so none of them
  // changes the state the drawing code reads.
  if (d.import) ouvrir_import_mots_de_passe(app, d.import->first, d.import->second);
  if (d.effacement) effacer_exports_mots_de_passe(app);
  if (d.rapport) ecrire_rapport_migration(app);
  if (d.profil) enregistrer_profil_vendrix(app);
  if (d.accueil) revenir_accueil(app);
}

void ecrire_rapport_migration(AppMigration& app) {
  // Without a summary (index 0) or a report identity, the function returns without writing
  // anything or showing a notice.
  if (!app.bilan_restauration || app.bilan_restauration->index() != 0 || !app.identite_rapport) return;
  const auto& [bilan, resultats] = std::get<0>(*app.bilan_restauration);
  const IdentiteRapport& identite = *app.identite_rapport;
  const fs::path& cible = identite.dossier_cible;
  // Under Linux the XDG Documents folder of the target is used; otherwise the known Documents
  // folder is used, told whether the target is the current user's profile.
  const fs::path documents = app.sous_linux
                                 ? dossier_xdg(cible, "Documents")
                                 : dossier_connu(cible, meme_chemin(cible, profil_courant_utilisateur()), "Documents");
  const fs::path dossier = documents / "Rapports de migration";
  // The file name is built from the client, the manifest's user and today's local date.
  const fs::path fichier = dossier / chemin_utf8(nom_rapport_migration(identite.client, app.manifeste.utilisateur,
                                                                       heure_locale("%Y-%m-%d")));
  const std::string page = rapport_html(bilan, app.manifeste, identite, app.logiciels.manuels, resultats);
  // The immediately invoked lambda ends the home guard and the identity switch before any notice
  // is shown or the file is opened.
  auto ecrit = [&]() -> Resultat<void> {
    // Into another user's home (run as root), as the restore writes there: with that user's rights.
    GardeMaison garde = garder_maison(cible);
    IdentiteFichiers en_tant_que(garde.proprietaire);
    // The write is refused when lien_refuse objects to the folder for this guard.
    if (auto refus = lien_refuse(garde, dossier)) return Erreur{*refus};
    std::error_code e;
    fs::create_directories(dossier, e);  // a folder that cannot be made fails the write below
    return remplacer_fichier(fichier, page);
  }();
  // Any failure from the lambda becomes a notice, and the report is not opened.
  if (!ecrit) {
    app.dialogue = Avis{fmt::format("Rapport non enregistré : {}", ecrit.texte_erreur())};
    return;
  }
  ouvrir_document(app, fichier);
}

void enregistrer_profil_vendrix(AppMigration& app) {
  // The read is capped at taille_max_texte_entrant; a missing or unreadable file makes the button
  // do nothing.
  auto octets = lire_fichier_entrant(app.dossier_migration / "reglages" / "profil-vendrix.json",
                                     taille_max_texte_entrant);
  if (!octets) return;
  // The client name from the report identity takes priority over the one typed in the app.
  const std::string client = app.identite_rapport ? app.identite_rapport->client : app.client;
  const std::string libelle = libelle_profil_vendrix(app.manifeste.pc, client);
  demander_dossier(app, "Dossier « vendrix » de Korvanet Vendrix", {},
                   [texte = std::move(*octets), libelle](AppMigration& a, const fs::path& dossier) {
                     // The file is named after the slug of the label, and an existing file of that
                     // name is replaced.
                     const fs::path fichier = dossier / chemin_utf8(en_slug(libelle) + ".json");
                     auto ecrit = remplacer_fichier(fichier, profil_vendrix_renomme(texte, libelle));
                     if (!ecrit) {
                       a.dialogue = Avis{ecrit.texte_erreur()};
                       return;
                     }
                     a.dialogue = Avis{fmt::format("Profil enregistré :\n{}\n\nIl s'ouvre dans Vendrix.",
                                                   texte_chemin(fichier))};
                   });
}

void ouvrir_import_mots_de_passe(AppMigration& app, const std::string& navigateur, const fs::path& fichier) {
  // Under Linux the browser found by programme_navigateur_linux is opened on its logins page,
  // whatever key was passed; otherwise the known browser's program is opened on its password page.
  // Launch results are ignored in both cases.
  if (app.sous_linux) {
    if (auto firefox = programme_navigateur_linux("firefox")) {
      const std::string commande[] = {*firefox, "about:logins"};
      (void)lancer_sans_attendre(commande);
    }
  } else if (const Navigateur* n = navigateur_par_cle(navigateur); n && !n->chemins_programme.empty()) {
    if (auto programme = trouver_programme(*n)) {
      const std::string commande[] = {texte_chemin(*programme), n->page_mots_de_passe};
      (void)lancer_sans_attendre(commande);
    }
  }
  // The file's folder is opened whenever the path has a parent, even if no browser was launched.
  if (fichier.has_parent_path()) ouvrir_document(app, fichier.parent_path());
}
