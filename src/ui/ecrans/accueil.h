// The home screen: the three mode cards and the tips of the system.
#pragma once

#include "ui/app_migration.h"

void ecran_accueil(AppMigration& app);
