// Screen 5, the end of a capture: what was written (per element), what was not copied or arrived damaged,
// what stayed in the cloud, the Linux-readiness verdict, the protection code to note, the advice, and the
// sheet, folder and home buttons; or the failure text and "Revenir".
#pragma once

#include "ui/app_migration.h"

void ecran_fin_capture(AppMigration& app);
