// Screen 1, the cleaning step: the categories with the space the analysis measured, the ticks, and
// "Nettoyer et continuer" / "Passer cette étape".
#pragma once

#include "ui/app_migration.h"

void ecran_nettoyage(AppMigration& app);
