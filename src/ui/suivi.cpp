#include "ui/suivi.h"

#include <fmt/format.h>

#include "commun/texte.h"
#include "plateforme/fichier_entrant.h"
#include "ui/actions.h"
#include "ui/dialogues.h"

void sonder_travaux(AppMigration& app) {
  sonder_expediteur_reception(app);
  sonder_recherche(app);
  sonder_plan_linux(app);
  sonder_verification_logiciels(app);
  sonder_fin_travail(app);
}

void sonder_expediteur_reception(AppMigration&) {}
void sonder_recherche(AppMigration& app) {
  if (!app.resultat_recherche) return;
  std::optional<std::vector<PcDecouvert>> liste = app.resultat_recherche->avec([](auto& v) {
    auto r = std::move(v);
    v.reset();
    return r;
  });
  if (!liste) return;
  app.recherche_en_cours = false;
  // The empty search is told only while the destination step is on display; elsewhere it is kept silently.
  if (liste->empty() && app.adresse_ip.empty() && app.ecran == Ecran::Destination)
    app.dialogue = Avis{"Aucun nouveau PC trouvé.\n\nSur le nouveau PC : Restaurer > « Recevoir par le réseau ». Tu peux "
                        "aussi taper son adresse IP."};
  if (!liste->empty() && app.adresse_ip.empty()) app.adresse_ip = liste->front().adresse;
  app.pc_trouves = std::move(*liste);
}
void sonder_plan_linux(AppMigration&) {}
void sonder_verification_logiciels(AppMigration&) {}

void sonder_fin_travail(AppMigration& app) {
  if (!app.affichage_progression || !app.affichage_progression->progression) return;
  if (!app.affichage_progression->progression->termine.load()) return;
  AffichageProgression affichage = std::move(*app.affichage_progression);
  app.affichage_progression.reset();
  // The display may be the last holder of the record: keep it alive through the step.
  ProgressionPartagee progression = std::move(affichage.progression);
  std::optional<std::string> issue = progression->issue.lire();
  switch (affichage.genre) {
    case GenreTache::Nettoyage: fin_nettoyage(app, *progression, issue); break;
    case GenreTache::Capture: fin_capture(app, *progression, issue); break;
    case GenreTache::Reception: fin_reception(app, *progression, issue); break;
    case GenreTache::Restauration: fin_restauration(app, *progression, issue); break;
  }
}

void fin_nettoyage(AppMigration& app, Progression& progression, const std::optional<std::string>&) {
  app.octets_liberes = progression.fait.load();
  // A cleaning stopped by "Annuler" says so; what it freed until then is counted all the same.
  const std::string liberes = taille_lisible(app.octets_liberes);
  app.dialogue = Avis{progression.annuler.load() ? fmt::format("Nettoyage arrêté : {} libérés.", liberes)
                                                 : fmt::format("Nettoyage terminé : {} libérés.", liberes)};
  passer_nettoyage(app);
}
void fin_capture(AppMigration& app, Progression&, const std::optional<std::string>& issue) {
  std::optional<IssueCapture> resultat = app.resultat_capture->avec([](auto& v) {
    auto r = std::move(v);
    v.reset();
    return r;
  });
  if (resultat)
    app.issue_capture = std::move(*resultat);
  else
    app.issue_capture = IssueCapture(std::in_place_index<1>, issue.value_or(std::string(texte_erreur_inconnue)));
  app.audit_capture.reset();
  if (app.dossier_capture) {
    auto octets = lire_fichier_entrant(*app.dossier_capture / "reglages" / "audit-linux.json", taille_max_texte_entrant);
    if (octets)
      if (auto audit = lire_audit(*octets)) app.audit_capture = std::move(*audit);
  }
  app.ecran = Ecran::FinCapture;
}
void fin_reception(AppMigration&, Progression&, const std::optional<std::string>&) {}
void fin_restauration(AppMigration&, Progression&, const std::optional<std::string>&) {}

void executer_action(AppMigration& app, std::uint8_t action, ContexteTrame& trame) {
  switch (action) {
    case action_fermer_et_capturer: fermer_puis_capturer(app); break;
    case action_capturer_sans_fermer:
    case action_capturer_quand_meme: capturer(app); break;
    case action_fermer_et_restaurer: fermer_puis_restaurer(app); break;
    case action_arreter_et_quitter: arreter_et_quitter(app, trame); break;
    default: break;
  }
}

void fermer_puis_capturer(AppMigration& app) {
  // Exactly the programs the question named.
  fermer_programmes(app.programmes_a_fermer);
  capturer(app);
}
void capturer(AppMigration& app) { demarrer_capture(app, elements_selectionnes(app)); }
void fermer_puis_restaurer(AppMigration&) {}

void arreter_et_quitter(AppMigration& app, ContexteTrame& trame) {
  if (app.affichage_progression && app.affichage_progression->progression)
    app.affichage_progression->progression->annuler.store(true);
  effacer_exports_mots_de_passe(app);
  app.fermeture_confirmee = true;
  app.arret_avant = std::chrono::steady_clock::now() + delai_arret;
  suivre_arret(app, trame);
}

void suivre_arret(AppMigration& app, ContexteTrame& trame) {
  if (!app.arret_avant) return;
  const bool fini = !app.affichage_progression || !app.affichage_progression->progression ||
                    app.affichage_progression->progression->termine.load();
  if (fini || std::chrono::steady_clock::now() >= *app.arret_avant) trame.fermer = true;
}
