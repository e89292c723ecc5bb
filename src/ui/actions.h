// The actions through which the screens, the side bar, the update and the creator change the state and
// start jobs on worker threads. An action runs on the window's thread and never waits for long work.
// Those whose screens come later are declared here with empty bodies, in the place they will fill.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app_migration.h"
#include "ui/ecrans/regles_destination.h"

// Sets the mode: the restore leads to the restore source; a capture mode resets the destination to a
// folder and opens the cleaning step (`preparer_nettoyage`).
void choisir_parcours(AppMigration& app, Parcours parcours);
// Opens the progress display of a job and shows the progress screen.
void ouvrir_progression(AppMigration& app, ProgressionPartagee progression, std::string titre, std::string sous_titre,
                        GenreTache genre);
// Overwrites with zeros and deletes the decrypted site-password files of the last restore (then removes
// their folder when it is empty) and empties their list; every failure is ignored.
void effacer_exports_mots_de_passe(AppMigration& app);
// The same for the decrypted files of the last restore alone.
void effacer_mots_de_passe_dechiffres(AppMigration& app);

// Lists the present cleaning categories with their preselected ticks and starts their analysis, with a
// table and a finished flag of its own (an earlier analysis is stopped first).
void preparer_nettoyage(AppMigration& app);
// "Nettoyer et continuer": cleans the ticked categories behind the progress screen (with none ticked, the
// step is skipped); "Passer cette étape": the element choice, the catalogue built when still empty.
void lancer_nettoyage(AppMigration& app);
void passer_nettoyage(AppMigration& app);
// Stops the running measure, then measures the whole catalogue again in a new table.
void lancer_mesure_elements(AppMigration& app);
// Loads the catalogue of a profile (`ce_pc`: a profile of this PC; `comparer`: compare it with the user
// running the program), the site-password rows of its browsers, and starts the measure. The files
// attached for the previous profile are erased.
void charger_elements_profil(AppMigration& app, const std::filesystem::path& dossier, bool ce_pc, bool comparer);
// The ticked elements, in catalogue order, each with its measured size and file count when measured.
std::vector<Element> elements_selectionnes(AppMigration& app);
// "Ajouter un dossier…" and "Autre dossier de profil (ancien disque branché)…": a folder dialog, then the
// folder added to the catalogue (refused when already listed) or loaded as an old disk's profile.
void ajouter_dossier(AppMigration& app);
void choisir_autre_profil(AppMigration& app);
// A profile picked in the list, loaded as this PC's or as an old disk's by where it came from.
void choisir_profil(AppMigration& app, const std::filesystem::path& dossier);
// The site-password card: the browser opened on its password page; a CSV export attached to a row.
void ouvrir_page_mots_de_passe(AppMigration& app, std::size_t ligne);
void joindre_fichier_mots_de_passe(AppMigration& app, std::size_t ligne);
// Attaches the file to the row when its first line is a password export's header; else an `Avis`.
void joindre_si_export(AppMigration& app, std::size_t ligne, const std::filesystem::path& fichier);
// Zero-fills and deletes every attached site-password file and drops the attachments.
void effacer_fichiers_joints(AppMigration& app);
// Filled with the destination step.
// Starts the capture of the elements: sent to the new PC (sealed with the pairing code's digits) or
// written into a new dated folder under the destination (sealed with the protection code, none when it
// is empty once normalised); opens the progress display.
void demarrer_capture(AppMigration& app, std::vector<Element> elements);
// Ends each program (Windows: taskkill "/IM", name, "/F", "/T"; Linux: asks the programs of that name,
// without ".exe", to end), then waits 1.5 s. Run on a worker: the window never waits for it.
void fermer_programmes(const std::vector<std::string>& programmes, bool linux);
// Closes the programs the last question named on a worker; the window shows it, and once they are closed
// the update goes on with `suite` (`sonder_fermeture_programmes`).
void lancer_fermeture_programmes(AppMigration& app, SuiteFermeture suite);
// The destination step's buttons: the start checks then the capture or a question; the folder dialog;
// a new protection code; the search for new PCs (one at a time).
void demarrer_depuis_destination(AppMigration& app);
// The start checks from `depuis` on (the answered questions are passed over), then a notice, the next
// question or the capture.
void poursuivre_demarrage(AppMigration& app, EtapeDemarrage depuis);
void parcourir_destination(AppMigration& app);
void nouveau_code_protection(AppMigration& app);
void chercher_nouveaux_pc(AppMigration& app);
// The private folder of the printed sheet with its code, in the temporary folder: this prefix and 16
// hexadecimal digits.
inline constexpr std::string_view prefixe_dossier_fiche = "korvanet-fiche-";
inline constexpr std::size_t chiffres_dossier_fiche = 16;
// The end screen: the sheet written without its code into the migration folder, and with it into a
// private folder from where it is opened for printing; a folder or document shown to the technician.
void imprimer_fiche(AppMigration& app);
void ouvrir_document(AppMigration& app, const std::filesystem::path& chemin);
// ASCII letters lower-cased, other bytes kept.
std::string minuscules_ascii(std::string texte);
// The packages whose id, its ASCII letters lower-cased, is none of `installes` (ids already lower-cased).
std::vector<Paquet> paquets_manquants(const std::vector<Paquet>& paquets, const std::vector<std::string>& installes);

// The restore source and choice: `attendre_ancien_pc` starts the reception (its failure becomes a notice);
// `ouvrir_migration` reads and checks a migration folder on a worker behind the progress display
// ("Ouverture de la migration"); once read, the update applies it (`appliquer_migration`: the restore choice
// prepared and shown) or shows its failure as a notice on the screen the opening started from. The
// installed-software check (Windows) and the ticked packages.
void attendre_ancien_pc(AppMigration& app);
void ouvrir_migration(AppMigration& app, const std::filesystem::path& dossier, std::optional<std::string> code);
// The same read on the calling thread, for the start page of a screenshot or automated run (before the
// first frame): a failure becomes a notice.
void ouvrir_migration_maintenant(AppMigration& app, const std::filesystem::path& dossier,
                                 std::optional<std::string> code);
void appliquer_migration(AppMigration& app, const std::filesystem::path& dossier, std::optional<std::string> code,
                         MigrationOuverte migration);
void lancer_verification_logiciels(AppMigration& app);
std::vector<Paquet> paquets_coches(AppMigration& app);
// Filled with the restore result.
void demarrer_restauration(AppMigration& app);
