// Screen 2, the element choice: the profile to capture with the customer and technician names, the
// element tree with the measured sizes, the site-password card, the totals and "Continuer".
#pragma once

#include "ui/app_migration.h"

void ecran_choix_elements(AppMigration& app);
// The site-password export card of screen 2 (browsers of the captured profile).
void carte_mots_de_passe(AppMigration& app);
