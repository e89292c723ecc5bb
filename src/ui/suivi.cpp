/*
 * Polls the worker jobs once per frame and turns what they left into window state. Each poll
 * returns at once unless its slot holds a value or its flag is up. It then moves the value into
 * AppMigration and empties the slot, so each result is handled once. sonder_fin_travail watches
 * the job behind the progress display; when its `termine` is up it removes the display and calls
 * the fin_* step for the job's kind, which picks the next screen and any notice. The action
 * functions carry out the answers to modal questions, and arreter_et_quitter with suivre_arret
 * closes the window when the job ends or the delay runs out.
 */
#include "ui/suivi.h"

#include <algorithm>

#include <fmt/format.h>

#include "commun/texte.h"
#include "plateforme/fichier_entrant.h"
#include "ui/actions.h"
#include "ui/dialogues.h"
#include "ui/ecrans/choix_restauration.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/mode_capture.h"

namespace {

// The content of a slot, leaving it empty.
template <class T>
std::optional<T> prendre(Partage<std::optional<T>>& emplacement) {
  // Reading and emptying happen in the same `avec` call, so a value is taken only once; later
  // calls get nullopt until the job writes again.
  return emplacement.avec([](std::optional<T>& v) { return std::exchange(v, std::nullopt); });
}

// Takes the reception out of the state and raises its stop flag; its pairing code in force.
std::optional<std::string> arreter_reception(AppMigration& app) {
  // With no reception running there is no code to return and nothing to stop.
  if (!app.reception) return std::nullopt;
  std::optional<std::string> code;
  // The code and the stop flag are reached through the reception record, so both are used before
  // the reset drops it.
  if (app.reception->code_courant) code = app.reception->code_courant->lire();
  if (app.reception->arret) app.reception->arret->store(true);
  app.reception.reset();
  return code;
}

}  // namespace

// sonder_fin_travail runs last, so the reception polls still see the reception and the display
// before a finished job's step takes them out of the state.
void sonder_travaux(AppMigration& app) {
  sonder_fermeture_programmes(app);
  sonder_expediteur_reception(app);
  sonder_annulation_reception(app);
  sonder_recherche(app);
  sonder_plan_linux(app);
  sonder_verification_logiciels(app);
  sonder_fin_travail(app);
}

void sonder_fermeture_programmes(AppMigration& app) {
  // Nothing happens until the closing job raises `finie`; `suite` is copied out first because the
  // reset destroys the record that holds it.
  if (!app.fermeture_programmes || !app.fermeture_programmes->finie->load()) return;
  const SuiteFermeture suite = app.fermeture_programmes->suite;
  app.fermeture_programmes.reset();
  switch (suite) {
    case SuiteFermeture::Capture: poursuivre_demarrage(app, EtapeDemarrage::ApresProgrammes); break;
    case SuiteFermeture::Restauration: poursuivre_restauration(app, EtapeRestaurer::ApresProgrammes); break;
  }
}

void sonder_expediteur_reception(AppMigration& app) {
  // Only the screen that waits for the old PC reacts to a pairing.
  if (app.ecran != Ecran::AttenteAncienPc || !app.reception) return;
  std::optional<std::string> expediteur;
  if (app.reception->expediteur) expediteur = app.reception->expediteur->lire();
  // Once a sender name is known, the reception's own progress opens under it, showing who is
  // sending.
  if (expediteur && app.progression_reception) {
    ouvrir_progression(app, app.progression_reception, "Réception en cours", fmt::format("Depuis : {}", *expediteur),
                       GenreTache::Reception);
    return;
  }
  // A reception that ended before any old PC paired (its listener gave up): back to the source.
  if (!expediteur && app.progression_reception && app.progression_reception->termine.load()) {
    // The failure text is read before the progress record is dropped; with none, the generic
    // unknown-error text is shown.
    const std::optional<std::string> issue = app.progression_reception->issue.lire();
    arreter_reception(app);
    app.progression_reception.reset();
    app.dialogue = Avis{issue.value_or(std::string(texte_erreur_inconnue))};
    app.ecran = Ecran::SourceRestauration;
  }
}

void sonder_annulation_reception(AppMigration& app) {
  // Only a reception's own progress display can cut the transfer; other jobs handle `annuler`
  // themselves.
  if (!app.reception || !app.affichage_progression || app.affichage_progression->genre != GenreTache::Reception)
    return;
  const ProgressionPartagee& p = app.affichage_progression->progression;
  if (p && p->annuler.load()) couper_transfert(*app.reception);
}

void sonder_recherche(AppMigration& app) {
  if (!app.resultat_recherche) return;
  // Empties the slot in the same call that reads it; nullopt means the search has not answered
  // yet.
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
  // The first PC found fills the address only when none is typed, so an address the user entered
  // is never overwritten.
  if (!liste->empty() && app.adresse_ip.empty()) app.adresse_ip = liste->front().adresse;
  app.pc_trouves = std::move(*liste);
}

void sonder_plan_linux(AppMigration& app) {
  // Runs only until a plan is stored; after that a later answer stays in its slot untouched.
  if (!app.sous_linux || app.plan_reinstallation || !app.resultat_plan_linux) return;
  std::optional<ReponsePlanLinux> reponse = prendre(*app.resultat_plan_linux);
  if (!reponse) return;
  // If KVT_SANS_LOGICIELS is set to any value, every box starts unticked; otherwise every box
  // starts ticked. The tick lists are sized to the plan's lists so that their indexes match.
  const bool coche = !variable_kvt("KVT_SANS_LOGICIELS").has_value();
  app.coches_paquets_linux.assign(reponse->first.natifs.size(), coche);
  app.coches_flatpak.assign(reponse->first.flatpaks.size(), coche);
  app.paquets_linux_installes = std::move(reponse->second);
  app.plan_reinstallation = std::move(reponse->first);
}

void sonder_verification_logiciels(AppMigration& app) {
  // Once a package list is stored, the slot is no longer read.
  if (app.paquets_a_installer || !app.resultat_verification) return;
  std::optional<ListePaquets> reponse = prendre(*app.resultat_verification);
  if (!reponse) return;
  // A false answer stores an empty default list with no boxes, so the check is not taken again.
  if (!*reponse) {
    app.paquets_a_installer = ListePaquets{};
    app.coches_paquets.clear();
    return;
  }
  std::vector<std::string> installes;
  // Installed ids are lowered to ASCII lower case before paquets_manquants compares them with the
  // catalogue's winget list.
  for (const auto& p : **reponse) installes.push_back(minuscules_ascii(p.id));
  app.paquets_a_installer = ListePaquets(paquets_manquants(app.logiciels.winget, installes));
  // Each missing package gets a box, ticked by default.
  app.coches_paquets.assign((*app.paquets_a_installer)->size(), true);
}

void sonder_fin_travail(AppMigration& app) {
  if (!app.affichage_progression || !app.affichage_progression->progression) return;
  if (!app.affichage_progression->progression->termine.load()) return;
  // The display is removed before the step runs, so a step that opens a new display is not erased
  // afterwards.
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
    case GenreTache::Ouverture: fin_ouverture(app, *progression, issue); break;
  }
}

void fin_nettoyage(AppMigration& app, Progression& progression, const std::optional<std::string>&) {
  // The cleaning job leaves its total of freed bytes in `fait`.
  app.octets_liberes = progression.fait.load();
  // A cleaning stopped by "Annuler" says so; what it freed until then is counted all the same.
  const std::string liberes = taille_lisible(app.octets_liberes);
  app.dialogue = Avis{progression.annuler.load() ? fmt::format("Nettoyage arrêté : {} libérés.", liberes)
                                                 : fmt::format("Nettoyage terminé : {} libérés.", liberes)};
  passer_nettoyage(app);
}
void fin_capture(AppMigration& app, Progression&, const std::optional<std::string>& issue) {
  // With no outcome in the slot, the job's failure text (or the unknown-error text) becomes a
  // failure outcome at index 1.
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
  // The audit is read from the capture folder, capped at taille_max_texte_entrant; an unreadable
  // or unparsable file leaves no audit, which is why it is reset first.
  if (app.dossier_capture) {
    auto octets = lire_fichier_entrant(*app.dossier_capture / "reglages" / "audit-linux.json", taille_max_texte_entrant);
    if (octets)
      if (auto audit = lire_audit(*octets)) app.audit_capture = std::move(*audit);
  }
  app.ecran = Ecran::FinCapture;
}
void fin_reception(AppMigration& app, Progression&, const std::optional<std::string>& issue) {
  // The folder is copied before arreter_reception drops the reception record.
  std::optional<std::filesystem::path> dossier;
  if (app.reception) dossier = app.reception->dossier;
  const std::optional<std::string> code = arreter_reception(app);
  app.progression_reception.reset();
  // A failed reception shows its text and returns to the source screen without opening anything.
  if (issue) {
    app.dialogue = Avis{*issue};
    app.ecran = Ecran::SourceRestauration;
    return;
  }
  // With no reception record there is no folder to open, so the screen stays as it is.
  if (!dossier) return;
  // A received folder that does not open as a migration folder leads back to the source with the reason.
  app.ecran = Ecran::SourceRestauration;
  ouvrir_migration(app, *dossier, code);
}
void fin_restauration(AppMigration& app, Progression&, const std::optional<std::string>& issue) {
  std::optional<IssueRestauration> resultat;
  // An empty slot makes the job's failure text, or the unknown-error text, the outcome at index 1.
  if (app.resultat_restauration) resultat = prendre(*app.resultat_restauration);
  // The earlier outcome's decrypted password files go before it is replaced.
  effacer_mots_de_passe_dechiffres(app);
  if (resultat)
    app.bilan_restauration = std::move(*resultat);
  else
    app.bilan_restauration =
        IssueRestauration(std::in_place_index<1>, issue.value_or(std::string(texte_erreur_inconnue)));
  app.ecran = Ecran::RapportRestauration;
}

void fin_ouverture(AppMigration& app, Progression&, const std::optional<std::string>& issue) {
  std::optional<IssueOuvertureMigration> resultat;
  if (app.resultat_ouverture) resultat = prendre(*app.resultat_ouverture);
  // The pending opening is cleared whatever the outcome, so a later opening starts fresh.
  std::optional<OuvertureEnCours> ouverture = std::exchange(app.ouverture, std::nullopt);
  const Ecran retour = ouverture ? ouverture->retour : Ecran::SourceRestauration;
  // Applying needs both a success (index 0) and the pending opening; a success without that record
  // returns silently to the source screen.
  if (resultat && resultat->index() == 0 && ouverture) {
    appliquer_migration(app, ouverture->dossier, std::move(ouverture->code), std::move(std::get<0>(*resultat)));
    return;
  }
  // Back where the opening started; a cancel says nothing more.
  app.ecran = retour;
  // A failure other than a cancel is shown as a notice; with no outcome at all, the job's own
  // failure text is shown.
  if (resultat && resultat->index() == 1) {
    const Erreur& erreur = std::get<1>(*resultat);
    if (erreur.genre != GenreErreur::Annulee) app.dialogue = Avis{erreur.texte};
  } else if (!resultat) {
    app.dialogue = Avis{issue.value_or(std::string(texte_erreur_inconnue))};
  }
}

// Values 0 to 4 are the action constants; any other value, including one with no question answer,
// does nothing.
void executer_action(AppMigration& app, std::uint8_t action, ContexteTrame& trame) {
  switch (action) {
    case action_fermer_et_capturer: fermer_puis_capturer(app); break;
    case action_capturer_sans_fermer: capturer_sans_fermer(app); break;
    case action_capturer_quand_meme: capturer_quand_meme(app); break;
    case action_fermer_et_restaurer: fermer_puis_restaurer(app); break;
    case action_arreter_et_quitter: arreter_et_quitter(app, trame); break;
    default: break;
  }
}

// Exactly the programs the question named are closed.
void fermer_puis_capturer(AppMigration& app) { lancer_fermeture_programmes(app, SuiteFermeture::Capture); }
void capturer_sans_fermer(AppMigration& app) { poursuivre_demarrage(app, EtapeDemarrage::ApresProgrammes); }
void capturer_quand_meme(AppMigration& app) { poursuivre_demarrage(app, EtapeDemarrage::ApresMemeDisque); }
void fermer_puis_restaurer(AppMigration& app) { lancer_fermeture_programmes(app, SuiteFermeture::Restauration); }

void arreter_et_quitter(AppMigration& app, ContexteTrame& trame) {
  // The cancel is only requested here; suivre_arret waits for the job to honour it.
  if (app.affichage_progression && app.affichage_progression->progression)
    app.affichage_progression->progression->annuler.store(true);
  effacer_exports_mots_de_passe(app);
  app.fermeture_confirmee = true;
  // The window closes at most delai_arret (10 s) from now, even if the job never ends.
  app.arret_avant = std::chrono::steady_clock::now() + delai_arret;
  // Called at once, so a window with no running job closes in this same frame.
  suivre_arret(app, trame);
}

void suivre_arret(AppMigration& app, ContexteTrame& trame) {
  if (!app.arret_avant) return;
  // Counted as finished when nothing is displayed, the display has no job, or the job has raised
  // `termine`.
  const bool fini = !app.affichage_progression || !app.affichage_progression->progression ||
                    app.affichage_progression->progression->termine.load();
  if (fini || std::chrono::steady_clock::now() >= *app.arret_avant) trame.fermer = true;
}
