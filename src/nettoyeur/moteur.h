// Cleaning engine: analyses (measures) or cleans a list of categories, reporting each one through a
// callback; and the set of running programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "nettoyeur/categorie.h"
#include "nettoyeur/garde.h"
#include "plateforme/corbeille.h"
#include "plateforme/suppression.h"

using EnsembleProcessus = std::unordered_set<std::string>;

// What the engine asks of the system; tests replace parts of it.
struct ContexteNettoyage {
  const GardeNettoyage* garde = nullptr;  // null: the process-wide guard
  std::function<EnsembleProcessus()> processus;
  std::function<bool()> administrateur;
  // Removes the file `nom` of an open folder (`chemin` is the file's full path, for reference).
  std::function<IssueEntree(const DossierOuvert&, const std::string& nom, const std::filesystem::path& chemin)>
      supprimer_fichier;
  // Clears the read-only state of the file `nom` before a second try at a refused removal. Set on Windows
  // only: on Linux the right to remove a file belongs to its folder, and a file's mode is left as it is.
  std::function<IssueEntree(const DossierOuvert&, const std::string& nom)> retirer_lecture_seule;
  std::function<std::optional<EtatCorbeille>()> interroger_corbeille;
  std::function<bool()> vider_corbeille;
  // Asked before each category (and before the privileged batch): true stops the run there, with the
  // bytes counted so far. Null: never stops.
  std::function<bool()> arret;
  // Root under which the fixed system folders (/var/cache, /var/log/journal...) are looked for.
  std::filesystem::path racine_systeme = "/";
};

// The context of the running system.
ContexteNettoyage contexte_systeme();

// What a run does with each category: measure it, or clean it.
enum class ModeNettoyage : std::uint8_t { Analyse, Nettoyage };
// Whether a cleaning without administrator rights may ask for the password (pkexec) for the privileged
// batch.
enum class InviteAdministrateur : std::uint8_t { Interdite, Permise };

// Runs over the categories in order; returns the bytes found (analysis) or freed (cleaning).
std::uint64_t executer_nettoyage(ModeNettoyage mode, const std::vector<CategorieNettoyage>& categories,
                                 const RappelNettoyage& rappel, InviteAdministrateur invite);
std::uint64_t executer_nettoyage(ModeNettoyage mode, const std::vector<CategorieNettoyage>& categories,
                                 const RappelNettoyage& rappel, InviteAdministrateur invite,
                                 const ContexteNettoyage& contexte);

// Lower-case names of the running programs (tasklist on Windows, the process list on Linux).
EnsembleProcessus processus_en_cours();
// From "tasklist /fo csv /nh".
EnsembleProcessus processus_tasklist();
EnsembleProcessus analyser_tasklist(std::string_view sortie);
// The skip result of a category one of whose programs runs.
std::optional<ResultatNettoyage> programmes_a_fermer(const CategorieNettoyage& categorie,
                                                     const EnsembleProcessus& en_cours);
