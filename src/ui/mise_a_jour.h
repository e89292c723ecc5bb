// The per-frame update: theme, polling of the jobs, close request, side bar, central panel, modal,
// screenshot and automation mode, and when the next frame is wanted, in this order.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/app_migration.h"
#include "ui/fenetre_app.h"

void mise_a_jour(AppMigration& app, ContexteTrame& trame);

// Step 1: the palette and the toolkit's style follow the wanted appearance; rebuilt only when it changes.
void appliquer_theme(AppMigration& app, PreferenceSysteme preference);
// Step 3: a close request while a job runs turns into the question "Un transfert est en cours".
void traiter_fermeture(AppMigration& app, ContexteTrame& trame);
// Step 5: the central panel beside the side bar.
void dessiner_panneau_central(AppMigration& app);
// Step 6: the modal, then the action chosen in it.
void traiter_modale(AppMigration& app, ContexteTrame& trame);
// Step 7, only when KVT_CAPTURE is set.
void mode_capture_ecran(AppMigration& app, ContexteTrame& trame);
// Step 8: 250 ms while a job is followed or on a screen that waits for background work; nothing otherwise.
std::optional<double> delai_redessin(const AppMigration& app);
