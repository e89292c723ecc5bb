// Paths: comparison texts, joining relative paths of a migration folder, folders, their listing and file
// times.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "socle/resultat.h"

std::string normaliser_chemin_min(const std::filesystem::path& chemin);
std::string normaliser_chemin_slash(const std::filesystem::path& chemin);
bool meme_chemin(const std::filesystem::path& a, const std::filesystem::path& b);
bool sous_chemin(const std::filesystem::path& chemin, const std::filesystem::path& prefixe);
// The last name of the path as text, else the whole path as text.
std::string chemin_texte(const std::filesystem::path& chemin);
// A path as UTF-8 text (invalid parts replaced by U+FFFD).
std::string texte_chemin(const std::filesystem::path& chemin);
// True for a name that Windows opens as a device, whatever follows it: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM0-COM9 and LPT0-LPT9 (the digits ¹ ² ³ too), in any letter case, alone or before a '.',
// spaces before the '.' included ("CON .txt").
bool nom_peripherique_windows(std::string_view composant);
// Joins a '/'-separated relative text onto a base folder, component by component. Refuses a component
// that is "..", rooted, holds a drive name (':'), a backslash, a NUL byte or a Windows device name: a
// migration folder is outside input.
Resultat<std::filesystem::path> joindre_chemin_relatif(const std::filesystem::path& base, std::string_view relatif);
// Appends each non-empty piece of `relatif`, cut at '\' and '/', to `base`: for the program's own relative
// paths ("AppData\\Local"), never for outside input.
std::filesystem::path joindre_relatif(const std::filesystem::path& base, std::string_view relatif);
// Creates the folder and its parents; "Impossible de créer {} : {}" on failure.
Resultat<std::filesystem::path> creer_dossier(std::filesystem::path dossier);
// Sets only the last-write time (Unix seconds); 0 or negative, or any failure, does nothing.
void fixer_date_modif(const std::filesystem::path& fichier, double secondes);
// One folder's entries, not recursive, in the system's order.
struct ListingDossier {
  std::filesystem::directory_iterator iterateur;
};

// Opens the listing; "{} : {}" with the folder and the system's error text when it cannot.
Resultat<ListingDossier> ouvrir_listing(const std::filesystem::path& dossier);
// The next entry's full path; entries that cannot be read are skipped; none at the end or on a failure.
std::optional<std::filesystem::path> chemins_du_dossier(ListingDossier& listing);
