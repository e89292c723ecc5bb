// The actions through which the screens, the side bar, the update and the creator change the state and
// start jobs on worker threads. An action runs on the window's thread and never waits for long work.
// Those whose screens come later are declared here with empty bodies, in the place they will fill.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app_migration.h"

// Sets the mode: the restore leads to the restore source; a capture mode resets the destination to a
// folder and opens the cleaning step (`preparer_nettoyage`).
void choisir_parcours(AppMigration& app, Parcours parcours);
// Opens the progress display of a job and shows the progress screen.
void ouvrir_progression(AppMigration& app, ProgressionPartagee progression, std::string titre, std::string sous_titre,
                        GenreTache genre);
// Overwrites with zeros and deletes the decrypted site-password files of the last restore (then removes
// their folder when it is empty) and empties their list; every failure is ignored.
void effacer_exports_mots_de_passe(AppMigration& app);

// Filled with the cleaning step: lists the cleaning categories and starts their analysis.
void preparer_nettoyage(AppMigration& app);
// Filled with the element choice.
void lancer_mesure_elements(AppMigration& app);
void charger_elements_profil(AppMigration& app, const std::filesystem::path& dossier, bool ce_pc, bool comparer);
std::vector<Element> elements_selectionnes(AppMigration& app);
// Filled with the destination step.
void demarrer_capture(AppMigration& app, std::vector<Element> elements);
void fermer_programmes(const std::vector<std::string>& programmes);
// Filled with the restore source and choice.
void attendre_ancien_pc(AppMigration& app);
void ouvrir_migration(AppMigration& app, const std::filesystem::path& dossier, std::optional<std::string> code);
void lancer_verification_logiciels(AppMigration& app);
std::vector<Paquet> paquets_coches(AppMigration& app);
// Filled with the restore result.
void demarrer_restauration(AppMigration& app);
