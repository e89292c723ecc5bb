// The restore result (screen 9): the failure with "Revenir", or what was done (software, elements), the
// site-password import card, the "À faire" card, the migration report and the sibling product's profile.
#pragma once

#include <filesystem>
#include <string>

#include "ui/app_migration.h"

void ecran_rapport_restauration(AppMigration& app);
// Writes the migration report into the target's Documents ("Rapports de migration") and opens it; a report
// that cannot be written becomes the notice "Rapport non enregistré : {}".
void ecrire_rapport_migration(AppMigration& app);
// Asks for Vendrix's folder and saves the migration's profile file there under the label's slug.
void enregistrer_profil_vendrix(AppMigration& app);
// "Ouvrir l'import" of a decrypted file: the browser on its password page (on Linux Firefox on
// about:logins when it is on the search path, as "firefox" or "firefox-esr"), then the file's folder.
void ouvrir_import_mots_de_passe(AppMigration& app, const std::string& navigateur,
                                 const std::filesystem::path& fichier);
