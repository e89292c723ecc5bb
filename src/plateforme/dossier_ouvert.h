// A folder held open: its entries read at once with what the system says of each, and the files in it
// examined and opened by their name alone, without the folder's path walked again for each file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "plateforme/fichiers.h"
#include "plateforme/flux_fichier.h"

// A name inside a folder, in the system's own form (bytes on Linux, UTF-16 on Windows).
using NomNatif = std::filesystem::path::string_type;

enum class TypeEntree : std::uint8_t { Fichier, Dossier, Lien, Autre };

// One entry of a folder as a walk needs it. A link (symbolic link, junction, mount point) is only said
// to be one; a folder's size and time are not read.
struct EntreeLue {
  NomNatif nom;
  TypeEntree type = TypeEntree::Autre;
  std::uint64_t taille = 0;
  double mtime = 0;       // Unix seconds to 100 ns; 0 before 1970
  bool en_ligne = false;  // online-only cloud placeholder (always false on Linux)
};

// An open folder handle, shared by its copies and closed with the last one.
class DossierOuvert {
 public:
  DossierOuvert() = default;  // none
  // Takes over the system's handle of a folder opened elsewhere in this layer.
  DossierOuvert(std::intptr_t poignee, std::filesystem::path chemin);
  bool valide() const { return etat_ != nullptr; }

  // Opens an existing folder. The links on its path are followed, the last one too unless
  // `lien_final_refuse` is set (a folder found by a walk that never follows links).
  static std::variant<DossierOuvert, ErreurSysteme> ouvrir(const std::filesystem::path& chemin,
                                                          bool lien_final_refuse = false);

  const std::filesystem::path& chemin() const;
  // The path of the entry `nom`, for a message or a service that only takes paths.
  std::filesystem::path chemin_de(const NomNatif& nom) const { return chemin() / nom; }

  // The entries in the system's order, "." and ".." left out; an entry whose metadata cannot be
  // read is left out.
  std::variant<std::vector<EntreeLue>, ErreurSysteme> entrees() const;

  // Only the names of the entries, "." and ".." left out.
  std::variant<std::vector<NomNatif>, ErreurSysteme> noms() const;

  // What the entry's own metadata says (a link examined itself); absent when it cannot be read.
  std::optional<AttributsFichier> attributs(const NomNatif& nom) const;
  // Size and time of what the entry names, links followed; absent when it cannot be read.
  std::optional<TailleEtDate> taille_et_date(const NomNatif& nom) const;

  // The system's handle, for the services of this layer that work inside the folder (-1 for none).
  std::intptr_t poignee() const;

 private:
  struct Etat;
  // Shared by the copies: a file created in the folder keeps it open until it is done.
  std::shared_ptr<const Etat> etat_;
};

// A folder that files are about to be written into, opened; made first, with its missing parents,
// when it does not exist.
std::variant<DossierOuvert, ErreurSysteme> preparer_dossier(const std::filesystem::path& chemin);

// Makes the folder and its missing parents, whatever the length of its path; one already there is fine.
std::optional<ErreurSysteme> creer_dossiers(const std::filesystem::path& chemin);

// Sets the last-write time of the entry `nom` (never through a link), as fixer_date_ecriture, for a file
// just written: its access time may become now.
void fixer_date_ecriture_dans(const DossierOuvert& dossier, const NomNatif& nom, double secondes);

// Opens the entry `nom` of the folder for reading as ouvrir_lecture_partagee does (a test's opener,
// when one is in place, is given the entry's path). The entry was listed as a file and may have been
// replaced since: Linux never opens it through a link ("lien symbolique refusé"); Windows follows a
// reparse point, as its listing keeps cloud files (their placeholders are reparse points) as files.
OuvertureLecture ouvrir_lecture_partagee_dans(const DossierOuvert& dossier, const NomNatif& nom);
