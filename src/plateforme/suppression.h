// Folder walking and deletion relative to open folder handles, never following a link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/plateforme.h"
#include "socle/resultat.h"

// An entry's own attributes (links not followed). Times in whole seconds since 1970 (may be negative).
struct InfosEntree {
  TypeEntree type = TypeEntree::Autre;
  std::uint64_t taille = 0;
  std::int64_t ecriture = 0;
  std::optional<std::int64_t> creation;  // absent when the file system does not keep it
  std::uint64_t volume = 0;              // device of the volume holding the entry
  std::uint64_t identite = 0;            // the entry's number on its volume (inode)
  std::uint64_t montage = 0;             // the mount holding the entry (0 when the system does not say)
  bool racine_montage = false;           // the entry is the root of a mount (a bind mount included)
};

// True when the entry lies on the mount of the folder `haut` and is not itself a mount point: a walk
// under `haut` never crosses into another volume nor into a bind mount of the same volume.
bool sur_le_montage_de(const InfosEntree& haut, const InfosEntree& entree);

struct EntreeDossier {
  std::string nom;
  std::optional<InfosEntree> infos;  // absent when the attributes cannot be read
};

// Why an operation on an entry failed.
enum class EchecEntree : std::uint8_t {
  Aucun,
  Absent,         // the entry (or a folder on the way) does not exist
  EnUtilisation,  // held by another program
  Lien,           // the entry is a link, or not of the expected kind
  Autre,
};

struct IssueEntree {
  EchecEntree echec = EchecEntree::Aucun;
  int code = 0;  // system error code, 0 on success
  bool ok() const { return echec == EchecEntree::Aucun; }
};

// Opens a folder; its last component must not be a link (the folders before it are resolved).
Resultat<DossierOuvert> ouvrir_dossier_sans_lien(const std::filesystem::path& chemin, IssueEntree* issue = nullptr);
// Opens a folder, every link on its path followed, the last one too (the folder of a named file).
Resultat<DossierOuvert> ouvrir_dossier_liens_suivis(const std::filesystem::path& chemin, IssueEntree* issue = nullptr);
// Opens the sub-folder `nom` of an open folder, refusing a link.
Resultat<DossierOuvert> ouvrir_sous_dossier(const DossierOuvert& parent, const std::string& nom,
                                            IssueEntree* issue = nullptr);
std::optional<InfosEntree> infos_dossier_ouvert(const DossierOuvert& dossier);
std::optional<InfosEntree> infos_entree(const DossierOuvert& dossier, const std::string& nom);
// Every entry but "." and "..", in the order the system lists them; absent when it cannot be listed.
std::optional<std::vector<EntreeDossier>> lister_dossier(const DossierOuvert& dossier);
// Removes the file (or link itself) `nom` of the open folder.
IssueEntree supprimer_fichier_dans(const DossierOuvert& dossier, const std::string& nom);
// Removes the empty folder `nom` of the open folder.
IssueEntree supprimer_dossier_vide_dans(const DossierOuvert& dossier, const std::string& nom);
// Gives the owner write permission back to the file `nom`, without following a link.
IssueEntree retirer_lecture_seule_dans(const DossierOuvert& dossier, const std::string& nom);

// Attributes of a path, links followed or not.
std::optional<InfosEntree> infos_chemin(const std::filesystem::path& chemin, bool suivre_liens);
// True when the folder is the root of a volume or a mount point (a bind mount included), or "/".
bool racine_de_volume(const std::filesystem::path& chemin);
