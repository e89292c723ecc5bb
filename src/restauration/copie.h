// Copy of the files of a migration folder onto the new PC through partial files: resumes an interrupted
// restore, never leaves half a file under its final name, picks a free name rather than overwrite, and
// checks each copy against the digests of controle.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/progression.h"
#include "elements/controle.h"
#include "plateforme/fichier_partiel.h"
#include "restauration/bilan.h"
#include "restauration/garde_maison.h"
#include "socle/resultat.h"

// Shared by every copy of one restore.
struct ContexteCopie {
  std::vector<std::string> abimes;  // relative paths whose copy is damaged or could not be read
  // Files that reached the target (copied now, or by an earlier restore) and failures (a file or folder
  // that did not come across, or came damaged), with the first failure's text.
  std::uint64_t arrives = 0;
  std::uint64_t echecs = 0;
  std::optional<std::string> premier_echec;
  std::filesystem::path dossier;    // the migration folder
  const Controle* controle = nullptr;  // borrowed; null or empty: nothing is verified
  Progression* progression = nullptr;  // detail, journal, fait, annuler
  // Called after each block written to a partial file, with the source and the bytes read so far;
  // from several threads at once when an element has many small files.
  std::function<void(const std::filesystem::path& source, std::uint64_t lus)> apres_bloc;
  // The block buffer of the copies, taken at the first one, the hashing beside the copy of the large files
  // (this thread's), taken at the first one, and the threads for many small files.
  std::unique_ptr<unsigned char[]> tampon;
  std::shared_ptr<class ChaineCopie> chaine;
  std::shared_ptr<struct AtelierCopie> atelier;
  // Borrowed; set when the restore writes into a home that is not the program's user's.
  GardeMaison* garde = nullptr;
  // Why the last file copy left its file out ("{path} : {reason}"); nothing when it was copied or was
  // already in place.
  std::optional<std::string> echec;
};

enum class IssueCopie { NonCopie, Copie, Annule };

// Copies the file `source` to `destination`. `relatif` is its '/'-separated path in the migration folder
// (the current item and the key of its digest). Without `ecraser`, an existing different file stays and
// the copy takes the first free name " (migré)", " (migré 2)"...
IssueCopie copier_fichier(ContexteCopie& contexte, const std::filesystem::path& source, std::string_view relatif,
                          const std::filesystem::path& destination, bool ecraser);

struct BilanCopieElement {
  bool annule = false;
  std::uint64_t copies = 0;
  std::uint64_t deja = 0;            // already in place
  std::uint64_t echecs = 0;          // left out: a folder or file that could not be written, a source unreadable
  std::optional<std::string> raison;  // why the first of them was left out
  BilanCopieElement& operator+=(const BilanCopieElement& autre);
};

// The first link on the way from the migration folder `dossier` down to its '/'-separated path `relatif`,
// that path included: what lies through it is outside the folder. Nothing when there is none, or when the
// path is missing.
std::optional<std::filesystem::path> lien_dans(const std::filesystem::path& dossier, std::string_view relatif);

// Copies one path of the migration folder (a file or a folder tree) into the folder `destination`.
BilanCopieElement copier_element(ContexteCopie& contexte, std::string_view relatif,
                                 const std::filesystem::path& destination, bool ecraser);

// The follow-up of a restore that copied files from a migration folder without a readable controle.json.
inline constexpr std::string_view texte_sans_controle =
    "Fichiers copiés sans vérification : le dossier de migration n'a pas de controle.json lisible, leur intégrité "
    "n'a pas pu être contrôlée ; ouvrir quelques fichiers de chaque dossier restauré pour s'en assurer.";

// An element's line from what its copies did: `detail` when no file was left out; "non restauré : {reason}",
// marked failed, when none of its files is in place; else `detail` followed by " ; {n} fichier(s) non
// restauré(s) : {reason}".
ElementFait ligne_copie(std::string titre, std::string detail, const BilanCopieElement& bilan);
// Why an element is not restored when its copies found nothing at all while the capture counted files for
// it: the migration folder no longer holds them. Nothing otherwise.
std::optional<std::string> fichiers_absents(const ManElement& element, const BilanCopieElement& bilan);
// The same before anything of the new PC is moved or set for the element: the capture counted files for it
// and its path `relatif` of the migration folder `dossier` is missing or an empty folder. Nothing for a file
// or a link there, nor for a path that cannot be joined (the copy says what it is).
std::optional<std::string> dossier_absent(const std::filesystem::path& dossier, const ManElement& element,
                                          std::string_view relatif);
// The same for a profile restored afresh: a line that says it failed still ends with `garde`, where the
// earlier profile was set aside, since the program now opens on what little was copied.
ElementFait ligne_copie_profil(std::string titre, std::string detail, const BilanCopieElement& bilan,
                               std::string_view garde);
// A file copied on its own, outside an element's copy (the wallpaper), checked as every copied file is: when
// the capture recorded a digest for `relatif` and the copy's bytes are not those, it is listed damaged and
// counted as a failure.
void verifier_copie_seule(ContexteCopie& contexte, const std::string& relatif, const std::filesystem::path& copie);
// What that check does with a file whose bytes are not the capture's (`chemin`, the file read or written).
void noter_copie_abimee(ContexteCopie& contexte, const std::string& relatif, const std::filesystem::path& chemin);
// The copy counts and result lines of a restore before one element, and what became of that element once
// restored: a failure (a file left out, or a line marked failed) with nothing of it arrived, or with some
// of it arrived; counted in the result, the first failure's text kept.
struct ComptesCopie {
  std::uint64_t arrives = 0;
  std::uint64_t echecs = 0;
  std::size_t lignes = 0;
};
ComptesCopie comptes_copie(const ContexteCopie& contexte, const BilanRestauration& bilan);
void compter_element(BilanRestauration& bilan, const ContexteCopie& contexte, const ComptesCopie& avant);

// The n-th free-name candidate of a file path: n = 1 gives "stem (migré).ext", n >= 2 "stem (migré n).ext".
std::filesystem::path nom_migre(const std::filesystem::path& destination, std::uint64_t n);
// The same for a name alone.
NomNatif nom_migre_natif(const NomNatif& nom, std::uint64_t n);

// Removes the partial files (".kvtpart") that an interrupted restore left under the folder `dossier`, links
// never followed, with the rights of the home's owner; the number removed.
std::uint64_t retirer_partiels(ContexteCopie& contexte, const std::filesystem::path& dossier);

// Moves a non-empty folder to "{path}.avant-migration-%Y%m%d-%H%M" and gives the new path; nothing when
// it is missing, empty, not a folder, or cannot be renamed.
std::optional<std::filesystem::path> mettre_de_cote(const std::filesystem::path& chemin);
// mettre_de_cote for a folder that a profile is restored into: where it went (nothing for a folder missing
// or empty), or absent when it holds entries and could not be moved: restored into, its files would be
// replaced, so the profile is not restored (raison_profil_garde says why, with the folder as shown).
std::optional<std::optional<std::filesystem::path>> mettre_de_cote_profil(const std::filesystem::path& chemin);
std::string raison_profil_garde(std::string_view affiche);
