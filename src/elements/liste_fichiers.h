// Recursive listing of a folder tree: every regular file with its '/'-separated relative path,
// absolute path, size, modification time and online-only flag. Links are neither listed nor entered.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/fichiers.h"

struct FichierListe {
  std::string rel;               // components joined by '/'
  std::filesystem::path chemin;  // absolute path
  std::uint64_t taille = 0;
  double mtime = 0;              // Unix seconds; 0 before 1970
  bool en_ligne = false;         // online-only cloud placeholder
};

// Files kept out of every walk whatever the path they are reached by (the site-password exports, which the
// capture seals apart): known by their identity and size.
struct FichiersEcartes {
  std::vector<std::pair<IdentiteFichier, std::uint64_t>> fichiers;
  // The size is compared first: the identity is read only for a file of a kept-out size.
  bool contient(const std::filesystem::path& chemin, std::uint64_t taille) const;
};
// The files of the paths that exist now; the others are left out.
FichiersEcartes fichiers_ecartes(const std::vector<std::filesystem::path>& chemins);

// Walks `dossier` depth first, its folders read on a few threads once there are several, the files listed
// in one order whatever the threads did (each folder's files, then its folders' from the last found to the
// first). A folder is left out when its name or its relative path equals an excluded name, a file when
// its name does (both compared lower-cased). FIFOs, sockets and devices are left out. Never fails: what
// cannot be read is skipped; a raised `annuler` (tested once per folder) ends the walk with the files of
// the folders before the first left unread. The files of `ecartes` are left out.
std::vector<FichierListe> lister_fichiers(const std::filesystem::path& dossier,
                                          const std::vector<std::string>& exclusions,
                                          const std::atomic<bool>* annuler = nullptr,
                                          const FichiersEcartes* ecartes = nullptr);

// The count and total size of the files lister_fichiers would list (online-only files left out), without
// building the list; its folders are read on a few threads once there are several.
struct CompteFichiers {
  std::uint64_t fichiers = 0;
  std::uint64_t octets = 0;
};
CompteFichiers compter_fichiers(const std::filesystem::path& dossier, const std::vector<std::string>& exclusions,
                                const std::atomic<bool>* annuler = nullptr, const FichiersEcartes* ecartes = nullptr);

// The same walk, folder by folder.
struct FichierParcouru {
  NomNatif nom;     // its name in the folder
  std::string rel;  // its path relative to the walked folder
  std::uint64_t taille = 0;
  double mtime = 0;
  bool en_ligne = false;
};
struct DossierParcouru {
  const std::filesystem::path& chemin;
  const std::string& rel;  // empty for the walked folder itself
};
// Calls `fichiers` on the calling thread for each folder read that holds files kept, in the order
// lister_fichiers lists them, once the whole tree is read (its folders are read on a few threads once
// there are several); the vector may be taken.
using FichiersDuDossier = std::function<void(const DossierParcouru&, std::vector<FichierParcouru>&)>;
void parcourir_fichiers(const std::filesystem::path& dossier, const std::vector<std::string>& exclusions,
                        const std::atomic<bool>* annuler, const FichiersEcartes* ecartes,
                        const FichiersDuDossier& fichiers);
