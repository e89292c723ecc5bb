// File selection by pattern and age, removal of old empty sub-folders, and the measures of space the
// cleaner uses (folder sizes, free space of volumes, sizes printed by tools, system journals).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nettoyeur/categorie.h"
#include "nettoyeur/garde.h"

// One selected file. It is deleted later relative to `racine`, opened without following links, through
// the folders of `relatif`, all on the volume `volume`, and only while the entry is still the file
// selected (`identite`).
struct FichierSelectionne {
  std::filesystem::path chemin;
  std::uint64_t taille = 0;
  std::filesystem::path racine;
  std::vector<std::string> relatif;  // folder names below `racine`, then the file name
  std::uint64_t volume = 0;
  std::uint64_t identite = 0;
};

std::vector<FichierSelectionne> fichiers_des_emplacements(const std::vector<EmplacementNettoyage>& emplacements,
                                                          const GardeNettoyage& garde);
std::vector<FichierSelectionne> fichiers_des_emplacements(const std::vector<EmplacementNettoyage>& emplacements);
// Every regular file under the folder passing the pattern and the age; links and other volumes are
// neither entered nor selected.
std::vector<FichierSelectionne> parcourir_emplacement(const std::filesystem::path& dossier, std::uint64_t age_min,
                                                      const std::optional<std::string>& motif, bool points_en_tete);
// Wildcard match of '*' and '?' over characters (code points), case significant.
bool correspond_motif(std::u32string_view motif, std::u32string_view nom);
// The same over UTF-8 texts, both lower-cased first.
bool correspond_motif_sans_casse(std::string_view motif, std::string_view nom);
// Removes the empty sub-folders under the folder, deepest first, sparing those written less than
// `age_min` seconds before `maintenant`. Never removes the folder itself nor any file.
void supprimer_dossiers_vides(const std::filesystem::path& dossier, std::uint64_t age_min, std::int64_t maintenant);
// The same pass over a cleaning target: with `points_en_tete` false, names beginning with '.' directly
// inside are left alone.
void supprimer_dossiers_vides_cible(const std::filesystem::path& dossier, std::uint64_t age_min,
                                    std::int64_t maintenant, bool points_en_tete);
// Total size of the files under those paths that are folders (links and volumes not crossed).
std::uint64_t taille_chemins(const std::vector<std::filesystem::path>& chemins);
// Free bytes available on the distinct volumes holding the existing paths.
std::uint64_t espace_libre_volumes(const std::vector<std::filesystem::path>& chemins);
// The size a tool prints after the marker ("12,5 MiB"); absent without marker or number word.
std::optional<std::uint64_t> taille_depuis_sortie(std::string_view texte, std::string_view marqueur);
// Size of the system journals under the root (normally "/"): the larger of their files' total and what
// "journalctl --disk-usage" reports.
std::uint64_t taille_journald(const std::filesystem::path& racine = "/");
bool outil_dans_path(std::string_view nom);
std::vector<std::filesystem::path> sous_dossiers(const std::filesystem::path& dossier);
// Current time in whole seconds since 1970, 0 before.
std::int64_t secondes_maintenant();
