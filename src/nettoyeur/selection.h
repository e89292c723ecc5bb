// File selection by pattern and age, removal of old empty sub-folders, and the measures of space the
// cleaner uses (folder sizes, free space of volumes, sizes printed by tools, system journals).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nettoyeur/categorie.h"
#include "nettoyeur/garde.h"
#include "plateforme/suppression.h"

// One selected file. It is deleted later from `dossier_racine`, the folder opened when it was selected,
// through the folders of `relatif` opened without following links, all on the mount `montage` of the
// volume `volume`, and only while the entry is still the file selected (`identite`).
struct FichierSelectionne {
  std::filesystem::path chemin;
  std::uint64_t taille = 0;
  std::filesystem::path racine;
  std::vector<std::string> relatif;  // folder names below `racine`, then the file name
  std::uint64_t volume = 0;
  std::uint64_t identite = 0;
  std::shared_ptr<const DossierOuvert> dossier_racine;
  std::uint64_t montage = 0;
  std::uint64_t dossier = 0;  // identity (inode) of the folder holding the file
};

// The files of a list of targets, and the handle of each folder target the guard allowed (null for the
// other targets), in target order: what is done afterwards under a target starts from that handle.
struct SelectionCibles {
  std::vector<FichierSelectionne> fichiers;
  std::vector<std::shared_ptr<const DossierOuvert>> dossiers;
};

// Each file at most once, however many targets reach its folder and by whatever paths.
SelectionCibles selectionner_cibles(const std::vector<EmplacementNettoyage>& emplacements,
                                    const GardeNettoyage& garde);
std::vector<FichierSelectionne> fichiers_des_emplacements(const std::vector<EmplacementNettoyage>& emplacements,
                                                          const GardeNettoyage& garde);
std::vector<FichierSelectionne> fichiers_des_emplacements(const std::vector<EmplacementNettoyage>& emplacements);
// Every regular file under the folder passing the pattern and the age; links, other volumes and mount
// points are neither entered nor selected.
std::vector<FichierSelectionne> parcourir_emplacement(const std::filesystem::path& dossier, std::uint64_t age_min,
                                                      const std::optional<std::string>& motif, bool points_en_tete);
// Wildcard match of '*' and '?' over characters (code points), case significant.
bool correspond_motif(std::u32string_view motif, std::u32string_view nom);
// The same over UTF-8 texts, both lower-cased first.
bool correspond_motif_sans_casse(std::string_view motif, std::string_view nom);
// Removes the empty sub-folders under the folder, deepest first, sparing those written less than
// `age_min` seconds before `maintenant`. Never removes the folder itself nor any file.
void supprimer_dossiers_vides(const std::filesystem::path& dossier, std::uint64_t age_min, std::int64_t maintenant);
// The same pass from an open cleaning target: with `points_en_tete` false, names beginning with '.'
// directly inside are left alone.
void supprimer_dossiers_vides_dans(const DossierOuvert& dossier, std::uint64_t age_min, std::int64_t maintenant,
                                   bool points_en_tete);
// Total size of the files under those paths that are folders (links, volumes and mounts not crossed).
std::uint64_t taille_chemins(const std::vector<std::filesystem::path>& chemins);
// Free bytes available on the distinct volumes holding the existing paths.
std::uint64_t espace_libre_volumes(const std::vector<std::filesystem::path>& chemins);
// The size a tool prints after the marker ("12,5 MiB"); absent without marker or number word.
std::optional<std::uint64_t> taille_depuis_sortie(std::string_view texte, std::string_view marqueur);
// Size of the system journals under the root (normally "/"): the larger of their files' total and what
// "journalctl --disk-usage" reports.
std::uint64_t taille_journald(const std::filesystem::path& racine = "/");
std::vector<std::filesystem::path> sous_dossiers(const std::filesystem::path& dossier);
// Current time in whole seconds since 1970, 0 before.
std::int64_t secondes_maintenant();
