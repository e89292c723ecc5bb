// The application that the window shell runs: its creator registers the fonts, picks the theme, loads
// the images, builds the state with its shared records and protection code, and may open a start page.
#pragma once

#include <memory>

#include "ui/app_migration.h"
#include "ui/fenetre_app.h"

std::unique_ptr<ApplicationFenetre> creer_application(ContexteCreation& contexte);
// The same, typed (tests and benchmarks).
std::unique_ptr<AppMigration> creer_app_migration(ContexteCreation& contexte);
