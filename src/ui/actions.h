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
// Copies of the entries whose tick is set, index by index up to the shorter list.
template <class T>
std::vector<T> entrees_cochees(const std::vector<T>& liste, const std::vector<bool>& coches) {
  std::vector<T> r;
  for (std::size_t i = 0; i < liste.size() && i < coches.size(); ++i)
    if (coches[i]) r.push_back(liste[i]);
  return r;
}
// ASCII letters lower-cased, other bytes kept.
std::string minuscules_ascii(std::string texte);
// The packages whose id, its ASCII letters lower-cased, is none of `installes` (ids already lower-cased).
std::vector<Paquet> paquets_manquants(const std::vector<Paquet>& paquets, const std::vector<std::string>& installes);

// The restore source and choice: `attendre_ancien_pc` starts the reception (its failure becomes a notice);
// `ouvrir_migration` reads a migration folder and prepares the restore choice (its failure becomes a
// notice, the screen stays); the installed-software check (Windows) and the ticked packages.
void attendre_ancien_pc(AppMigration& app);
void ouvrir_migration(AppMigration& app, const std::filesystem::path& dossier, std::optional<std::string> code);
void lancer_verification_logiciels(AppMigration& app);
std::vector<Paquet> paquets_coches(AppMigration& app);
// Filled with the restore result.
void demarrer_restauration(AppMigration& app);
