// Screen 3, the destination step: a folder (with the protection code) or the new PC found on the network
// (with its 6-digit code), then "Retour" and the start button.
#pragma once

#include "ui/app_migration.h"

void ecran_destination(AppMigration& app);
void panneau_demarrage(AppMigration& app);
