// The side bar: the application's name, the way home, the mode with its four steps, and at its foot the
// theme button, the about box, the administrator line and the version.
#pragma once

#include "ui/app_migration.h"

inline constexpr float largeur_barre_laterale = 250;  // points

void dessiner_barre_laterale(AppMigration& app);
// The theme button: next theme, written to interface.json (a failure leaves the file as it was).
void basculer_theme(AppMigration& app);
