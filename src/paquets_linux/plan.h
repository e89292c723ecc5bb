// The Linux plan of a restore: the running distribution (from /etc/os-release), the package-name table,
// and the plan that says how each Windows program's Linux replacement is obtained on this system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "audit/audit.h"
#include "logiciels/inventaire_logiciels.h"

struct DistributionLinux {
  std::string nom;
  std::string famille;  // "debian", "fedora", "arch", "suse" or empty
  bool flatpak = false;
  bool operator==(const DistributionLinux&) const = default;
};

struct EntreePlan {
  std::string cible;
  std::string paquet;
  std::string libelle;
  std::string windows;  // the Windows programs replaced, joined by ", "
  std::string adresse;
  std::string note;
  bool operator==(const EntreePlan&) const = default;
};

struct DepotRequis {
  std::string cible;
  std::string depot;
  bool operator==(const DepotRequis&) const = default;
};

struct PlanLinux {
  DistributionLinux distribution;
  std::vector<EntreePlan> natifs;
  std::vector<EntreePlan> flatpaks;
  std::vector<EntreePlan> absents_depots;
  std::vector<EntreePlan> a_telecharger;
  std::vector<EntreePlan> deja_fournis;
  std::vector<EntreePlan> avec_wine;
  std::vector<EntreePlan> version_web;
  std::vector<EntreePlan> sans_equivalent;
  std::vector<DepotRequis> depots_requis;
  std::vector<std::string> non_reconnus;
  bool operator==(const PlanLinux&) const = default;
};

inline constexpr std::string_view note_flatpak_absent = "Disponible en Flatpak : installer Flatpak d'abord.";

// The (key, value) pairs of an os-release text, in line order: keys upper-cased, values unquoted.
std::vector<std::pair<std::string, std::string>> paires_os_release(std::string_view texte);
// The family of a system id ("linuxmint" gives "debian"); empty when the id is in no family.
std::string famille_systeme(std::string_view id);
// The distribution described by an os-release text, with the given flatpak flag.
DistributionLinux distribution_os_release(std::string_view texte, bool flatpak);
// The running system: "/etc/os-release" and a "flatpak" program on the search path. Never fails.
DistributionLinux detecter_distribution();

// A name that may be handed to a package manager: ASCII letters, digits, "+", "-", ".", "_", beginning
// with a letter or a digit.
bool nom_paquet_valide(std::string_view nom);
// A Flatpak application id: at least three dot-separated parts of ASCII letters, digits and "_" (and "-" in
// the last part), none beginning with a digit, at most 255 bytes.
bool id_flatpak_valide(std::string_view id);

// The built-in package-name table ("donnees/paquets.json"), parsed once; JSON null when it does not parse.
const nlohmann::json& table_cibles_paquets();

std::vector<Cible> cibles_du_genre(const Correspondance& c, std::string_view genre);
EntreePlan nouvelle_entree_plan(std::string windows, std::string cible, std::string libelle);
// Appends the entry, or merges its Windows name into the entry of the same `cible` already in the list.
void ajouter_nom_unique(std::vector<EntreePlan>& liste, EntreePlan entree);

// The plan for these programs on this system, from the built-in table (or the given one).
PlanLinux construire_plan_paquets(const std::vector<Correspondance>& correspondances,
                                  const DistributionLinux& distribution);
PlanLinux construire_plan_paquets(const std::vector<Correspondance>& correspondances,
                                  const DistributionLinux& distribution, const nlohmann::json& table);

// Program names of a software inventory to plan for: registry programs that are not noise, then winget
// packages, blank names left out.
std::vector<std::string> noms_logiciels_plan(const InventaireLogiciels& inventaire);
// The programs of a migration folder to plan for: the saved audit's list, else the equivalences of the
// inventory's names (sorted, neighbours of the same key dropped). Never fails.
std::vector<Correspondance> plan_linux(const std::filesystem::path& dossier_migration);
