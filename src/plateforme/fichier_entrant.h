// Files of outside input (a migration folder, a received folder): never opened through a final link,
// refused at once when they are not a regular file (a pipe, a device, a folder), and read whole only
// up to a limit fit for their kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "plateforme/dossier_ouvert.h"
#include "plateforme/flux_fichier.h"
#include "plateforme/proprietaire.h"
#include "socle/resultat.h"

// JSON and text files (manifest.json, settings files, bookmarks, Wi-Fi profiles).
inline constexpr std::uint64_t taille_max_texte_entrant = 64ull * 1024 * 1024;

// Opens a regular file for reading. A final link, a pipe, a device or a folder is refused without
// waiting, with "lien symbolique refusé", "pas un fichier ordinaire" or, for a folder, the system's
// text of EISDIR.
OuvertureLecture ouvrir_lecture_entrante(const std::filesystem::path& chemin);
// The same for the entry `nom` of an open folder, whose walk found it a regular file: opened without
// the path walked again, never through a link, refused when it is not a regular file.
OuvertureLecture ouvrir_lecture_entrante_dans(const DossierOuvert& dossier, const NomNatif& nom);
// True for those refusals (a link, what is not a file), false for another failure of the system.
bool lecture_refusee(const ErreurSysteme& erreur);

// The file's bytes; else the text of the failure: the system's, a refusal of ouvrir_lecture_entrante, or
// "fichier trop grand ({} octets, au plus {})".
Resultat<std::string> lire_fichier_entrant(const std::filesystem::path& chemin, std::uint64_t taille_max);

// Why a file of outside input was not read, for a caller that says each case its own way.
enum class MotifRefusEntree : std::uint8_t {
  Absent,        // no such file (or a folder on its way is missing)
  Lien,          // a symbolic link (or, on Windows, any reparse point)
  PasUnFichier,  // a pipe, a device, a socket
  Dossier,
  TropGrand,     // over the limit given
  Systeme,       // any other failure of the system (access refused, read error)
};
struct RefusEntree {
  MotifRefusEntree motif = MotifRefusEntree::Systeme;
  std::string texte;       // as lire_fichier_entrant gives it
  std::uint64_t taille = 0;  // TropGrand: the bytes found (at least the limit plus one)
};
// lire_fichier_entrant with the reason of a failure told apart.
std::variant<std::string, RefusEntree> lire_entree_bornee(const std::filesystem::path& chemin,
                                                          std::uint64_t taille_max);

// Copies a regular file of outside input to `cible` through a partial file, replacing a file of that
// name; never through a link at either end, never more than `taille_max` bytes. The failure's text
// begins with the path concerned ("{} : {}"). With `pour`, the target is written with that owner's rights
// and belongs to it (the source is read with the program's).
Resultat<void> copier_fichier_entrant(const std::filesystem::path& source, const std::filesystem::path& cible,
                                      std::uint64_t taille_max, const std::optional<Proprietaire>& pour = std::nullopt);
