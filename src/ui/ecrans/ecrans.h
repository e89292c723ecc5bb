// The central panel: one wizard screen per frame, chosen by `ecran`. Screens whose own drawing comes later
// show their heading alone, so that the flow can be walked.
#pragma once

#include "ui/app_migration.h"

// Draws the screen `app.ecran`: the cleaning step, the element choice, the restore choice and the restore
// result itself, every other screen through `ecran_accueil_et_suite`.
void panneau_central(AppMigration& app);
// Home, destination, progress, end of capture, restore source, and the waiting screen for any other value.
void ecran_accueil_et_suite(AppMigration& app);
// A screen not drawn yet: its heading.
void ecran_provisoire(AppMigration& app);
