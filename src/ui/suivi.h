// The window's side of the hand-over with the worker jobs: each frame it takes what the jobs left in
// their shared slots and follows the job behind the progress display to its end; it also runs the
// actions of the modal questions. Steps whose screens come later are empty here, in the place they fill.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "commun/progression.h"
#include "ui/app_migration.h"
#include "ui/fenetre_app.h"

// The polling steps, in this order.
void sonder_travaux(AppMigration& app);
// Once the programs of a "Programmes ouverts" answer are closed: the checks after that question, then the
// capture or the restore.
void sonder_fermeture_programmes(AppMigration& app);
void sonder_expediteur_reception(AppMigration& app);
// "Annuler" on a reception's progress: the transfer is cut at once (an old PC may stay silent for long).
void sonder_annulation_reception(AppMigration& app);
void sonder_recherche(AppMigration& app);
void sonder_plan_linux(AppMigration& app);
void sonder_verification_logiciels(AppMigration& app);
// When the followed job's `termine` is up: takes the display out and leads on by the job's kind.
void sonder_fin_travail(AppMigration& app);

// What the end of each kind of job does (`issue`: the job's failure text, absent on success).
void fin_nettoyage(AppMigration& app, Progression& progression, const std::optional<std::string>& issue);
void fin_capture(AppMigration& app, Progression& progression, const std::optional<std::string>& issue);
void fin_reception(AppMigration& app, Progression& progression, const std::optional<std::string>& issue);
void fin_restauration(AppMigration& app, Progression& progression, const std::optional<std::string>& issue);
// A migration folder read: the restore choice; else back to the screen the opening started from, with the
// reason as a notice (nothing for a cancel).
void fin_ouverture(AppMigration& app, Progression& progression, const std::optional<std::string>& issue);

// Runs the action a question returned (0 to 4; any other value is ignored).
void executer_action(AppMigration& app, std::uint8_t action, ContexteTrame& trame);
// Each answer of a start question closes the named programs first (0 and 3, on a worker) or not (1, 2),
// then the start checks after that question run in their order.
void fermer_puis_capturer(AppMigration& app);
void capturer_sans_fermer(AppMigration& app);
void capturer_quand_meme(AppMigration& app);
void fermer_puis_restaurer(AppMigration& app);
// "Arrêter et quitter": cancel the job, erase the site-password files, let the next close through; the
// window closes once the job has ended, or after `delai_arret`.
void arreter_et_quitter(AppMigration& app, ContexteTrame& trame);
inline constexpr std::chrono::seconds delai_arret{10};
// While stopping: closes the window when the job has ended or the delay has run out.
void suivre_arret(AppMigration& app, ContexteTrame& trame);
