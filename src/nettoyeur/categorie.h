// Cleaning categories: what one tickable category removes, how it is measured, and the per-category
// result and events that the cleaning engine reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

enum class GenreNettoyage : std::uint8_t { Fichiers = 0, Corbeille = 1, Flatpak = 2, LotPrivilegie = 3, CommandesAdmin = 4 };

// Target without a path: its base folder is not defined on this PC.
struct EmplacementAbsent {};
// One file, taken when it exists and is a regular file.
struct EmplacementFichier {
  std::filesystem::path chemin;
};
// A folder whose files are taken by pattern and age.
struct EmplacementDossier {
  std::filesystem::path chemin;
  std::optional<std::string> motif;  // '*' and '?', compared without regard to case; absent: every file
  std::uint64_t age_min = 0;         // seconds
  bool points_en_tete = true;        // false: names beginning with '.' directly inside are left alone
};
using EmplacementNettoyage = std::variant<EmplacementAbsent, EmplacementFichier, EmplacementDossier>;

// Estimate of the analysis for privileged-batch and administrator-command kinds.
struct MesureAucune {};
struct MesureChemins {
  std::vector<std::filesystem::path> chemins;
};
struct MesureCachesPaquets {};
struct MesureJournald {};
using MesureNettoyage = std::variant<MesureAucune, MesureChemins, MesureCachesPaquets, MesureJournald>;
// What remains to remove, measured before and after.
using MesureReste = std::variant<MesureAucune, MesureChemins, MesureJournald>;

struct CategorieNettoyage {
  std::string id;
  std::string groupe;
  std::string libelle;
  std::string titre;
  std::vector<EmplacementNettoyage> emplacements;
  std::vector<std::string> processus;  // lower-case executable names
  std::string programme;
  std::string note;
  std::string ligne_shell;
  std::vector<std::vector<std::string>> commandes;
  std::vector<std::filesystem::path> volumes;
  MesureReste reste = MesureAucune{};
  MesureNettoyage estimation = MesureAucune{};
  bool preselectionne = false;
  bool present = true;
  GenreNettoyage genre = GenreNettoyage::Fichiers;
};

CategorieNettoyage nouvelle_categorie(std::string id, std::string groupe, std::string libelle, bool preselectionne);
CategorieNettoyage avec_processus(CategorieNettoyage categorie, const std::vector<std::string>& noms);
// The targets without the absent ones, in their order.
std::vector<EmplacementNettoyage> sans_absents(std::vector<EmplacementNettoyage> emplacements);

enum class StatutNettoyage : std::uint8_t { ANettoyer = 0, Fait = 1, Avertissement = 2, RienAFaire = 3 };

struct ResultatNettoyage {
  std::optional<std::uint64_t> elements;
  std::optional<std::uint64_t> octets;
  std::string texte;
  std::vector<std::string> a_fermer;
  StatutNettoyage statut = StatutNettoyage::RienAFaire;
  std::string id;
};

struct ProgresNettoyage {
  std::string texte;
  float fraction = 0.0f;
};

using EvenementNettoyage = std::variant<ProgresNettoyage, ResultatNettoyage>;
// Called on the engine's thread for each event, before the engine goes on.
using RappelNettoyage = std::function<void(const EvenementNettoyage&)>;
