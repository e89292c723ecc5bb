// Bodies of the window's worker jobs of the capture road: measuring the elements, the cleaning analysis
// and the cleaning. Each works on copies and shared records only and never touches the window's state.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "capture/capture.h"
#include "commun/progression.h"
#include "socle/resultat.h"
#include "elements/element.h"
#include "elements/liste_fichiers.h"
#include "nettoyeur/categorie.h"
#include "nettoyeur/moteur.h"

using TableMesuresElements = Partage<std::vector<std::optional<std::pair<std::uint64_t, std::uint64_t>>>>;
using TableMesuresNettoyage = Partage<std::vector<std::pair<bool, std::uint64_t>>>;

// Starts a detached worker thread; the system's refusal as a failure.
Resultat<void> lancer_fil(std::function<void()> corps);

// Measures the elements in order into the table (bytes, files); a settings element without source is
// 0, 0 without reading the disk, and the files of `ecartes` (the attached site-password exports) count nothing.
// Stops as soon as `arret` is raised; a measure cut short is not stored.
void tache_mesure_elements(std::vector<Element> elements, std::shared_ptr<std::atomic<bool>> arret,
                           std::shared_ptr<TableMesuresElements> table, FichiersEcartes ecartes = {});

// Measures the categories into the table, then raises `fin` (unless stopped by `arret` first).
void tache_analyse_nettoyage(std::vector<CategorieNettoyage> categories, std::shared_ptr<TableMesuresNettoyage> table,
                             std::shared_ptr<std::atomic<bool>> fin, std::shared_ptr<std::atomic<bool>> arret,
                             ContexteNettoyage contexte);
// The analysis's event: a category's result is stored at the index of its id (0 bytes when it has none).
void rappel_mesure_nettoyage(const std::vector<CategorieNettoyage>& categories, TableMesuresNettoyage& table,
                             const EvenementNettoyage& evenement);

// Cleans the categories; `annuler` is read between categories (what was freed so far is kept). Ends the
// progression with success, `fait` holding the bytes freed.
void tache_nettoyage(std::vector<CategorieNettoyage> categories, ProgressionPartagee progression,
                     ContexteNettoyage contexte);
void rappel_nettoyage(Progression& progression, const EvenementNettoyage& evenement);

// The capture into a new migration folder (created first: "Impossible de créer {} : {}" on failure) and
// the capture sent to the new PC. Each stores its outcome in the slot, then ends the progression.
using EmplacementCapture = Partage<std::optional<std::variant<BilanCapture, std::string>>>;
void tache_capture_dossier(std::filesystem::path dossier, std::vector<Element> elements, std::filesystem::path profil,
                           OptionsCapture options, ProgressionPartagee progression,
                           std::shared_ptr<EmplacementCapture> emplacement, bool profil_courant);
void tache_envoi(std::string adresse, std::string code, std::vector<Element> elements, std::filesystem::path profil,
                 OptionsCapture options, ProgressionPartagee progression,
                 std::shared_ptr<EmplacementCapture> emplacement, std::uint64_t total, bool profil_courant);
