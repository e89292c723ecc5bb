// The restore source (screen 6: a migration folder, or a reception over the network) and the waiting screen
// of a reception (screen 7: the pairing code, this PC's name and address, the wrong codes).
#pragma once

#include <string>

#include "ui/app_migration.h"

void ecran_source_restauration(AppMigration& app);
void ecran_attente(AppMigration& app);
// This PC's local IPv4 address as text; "127.0.0.1" when it has none.
std::string adresse_ipv4_locale();
// Asks for a migration folder with the folder dialog and opens it (a cancelled dialog does nothing).
void choisir_dossier_migration(AppMigration& app);
