// One capturable item of a user profile (a folder, a browser, mail data, a Windows setting...) and its
// sources: what is copied from the old PC and where it goes in the migration folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SourceElement {
  std::filesystem::path chemin;  // folder or file on the old PC
  std::string prefixe;           // '/'-separated relative path in the migration folder
};

struct Element {
  std::string id;   // "fichiers.", "fichiers.od.", "autre.", "nav.", "courriel.", "office.", "reglages.", "appdata."
  std::string cat;  // one of the seven categories
  std::string nom;
  std::vector<SourceElement> sources;
  std::string note;
  std::vector<std::string> exclusions;  // names left out of the listing of a source folder
  std::vector<std::string> processus;   // programs that must not run while it is copied or restored
  std::vector<std::string> registre;    // "HKCU\Software\{}" keys exported with it
  std::optional<std::string> origine;   // full path text of an extra folder
  bool coche = true;
  bool reglage = false;  // produced by the capture's settings step; no sources
  std::optional<std::uint64_t> fichiers;
  std::optional<std::uint64_t> taille;
};

// The seven categories, in catalogue order.
inline constexpr std::string_view cat_fichiers = "Fichiers";
inline constexpr std::string_view cat_autres = "Autres dossiers et disques";
inline constexpr std::string_view cat_navigateurs = "Navigateurs";
inline constexpr std::string_view cat_courriel = "Courriel";
inline constexpr std::string_view cat_office = "Office et pense-bêtes";
inline constexpr std::string_view cat_reglages = "Réglages Windows";
inline constexpr std::string_view cat_appdata = "Réglages des logiciels (AppData)";

// Every list empty, empty note, no origin, ticked, not a setting, not measured.
Element nouvel_element(std::string id, std::string cat, std::string nom);
void definir_exclusions(Element& element, std::span<const std::string_view> noms);
void definir_processus(Element& element, std::span<const std::string_view> noms);

// Fixed exclusion tables: known folders (8) and browsers, also Thunderbird (26).
std::span<const std::string_view> exclusions_dossiers_connus();
std::span<const std::string_view> exclusions_navigateurs();
