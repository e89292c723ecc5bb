// Screen 4: the job followed by the progress display (its step, a bar, the counts with the speed and the
// remaining time, the item being worked on) and its "Annuler" button.
#pragma once

#include "ui/app_migration.h"

void ecran_progression(AppMigration& app);
// The bottom row: the notice about sleep (only for the jobs that keep the computer awake), then "Annuler"
// ("Annulation…" once asked) at the right edge.
void ligne_annulation(Progression& progression, const Palette& palette, bool veille_bloquee = true);
