// Protected-folder guard: the cleaner scans or empties a folder only when this allows it.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

// The protected folders, each as its final path in lower case.
struct GardeNettoyage {
  std::unordered_set<std::string> proteges;
};

// The path with every link resolved, lower-cased; the lower-cased path itself when it cannot be resolved.
std::string chemin_final(const std::filesystem::path& chemin);
// Builds a guard over these folders (each passed through chemin_final).
GardeNettoyage construire_garde(const std::vector<std::filesystem::path>& dossiers);
// The folders this process protects, from its environment: system folders, the profile and its
// application-data folders, the known folders of the user, and on Linux the system's top folders.
std::vector<std::filesystem::path> dossiers_proteges_environnement();
// The known folders of the user (Documents, Desktop, Pictures, Music, Videos, Downloads, OneDrive roots).
std::vector<std::filesystem::path> dossiers_connus_utilisateur();
// The process-wide guard, built once on first use from the environment of that moment.
const GardeNettoyage& dossiers_systeme();

// True when the folder exists, is not a link nor a volume root, and neither is nor contains a protected folder.
bool dossier_nettoyable(const std::filesystem::path& chemin, const GardeNettoyage& garde);
bool dossier_nettoyable(const std::filesystem::path& chemin);
