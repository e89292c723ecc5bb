// Paths: comparison texts, joining relative paths of a migration folder, folders, their listing and file
// times.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/dossier_ouvert.h"
#include "socle/resultat.h"
#include "socle/utf8.h"

std::string normaliser_chemin_min(const std::filesystem::path& chemin);
std::string normaliser_chemin_slash(const std::filesystem::path& chemin);
bool meme_chemin(const std::filesystem::path& a, const std::filesystem::path& b);
bool sous_chemin(const std::filesystem::path& chemin, const std::filesystem::path& prefixe);
// The last name of the path as text, else the whole path as text.
std::string chemin_texte(const std::filesystem::path& chemin);
// A path or a name in the system's own form, as UTF-8 text (invalid parts replaced by U+FFFD).
std::string texte_natif(const std::filesystem::path::string_type& natif);
// A name given as UTF-8 text, in the system's own form.
NomNatif nom_natif(std::string_view texte);
// True for a name that Windows opens as a device, whatever follows it: CON, PRN, AUX, NUL, CONIN$,
// CONOUT$, COM0-COM9 and LPT0-LPT9 (the digits ¹ ² ³ too), in any letter case, alone or before a '.',
// spaces before the '.' included ("CON .txt").
bool nom_peripherique_windows(std::string_view composant);

// What makes a text unfit to be one path component of outside input (a migration folder, a received
// file), in the order the faults are looked for.
enum class DefautComposant : std::uint8_t {
  Aucun,
  Vide,              // ""
  Point,             // "."
  Parent,            // ".."
  TexteInvalide,     // not valid UTF-8
  Nul,               // a NUL byte
  Controle,          // another control character
  Separateur,        // a '/' or a '\'
  Lecteur,           // a ':' (a drive name; without it and the separators a name is never rooted)
  FinPointOuEspace,  // a final dot or space, which Windows drops (".. " would name the parent there)
  PointsEtEspaces,   // dots and spaces only ("...", ".. "): Windows takes it for "." or ".."; always refused
  Peripherique,      // a Windows device name (nom_peripherique_windows)
};
// The faults a use lets pass; every other one is refused.
struct ReglesComposant {
  bool vide_ou_point = false;        // "" and ".": they add nothing to a path
  bool texte_libre = false;          // invalid UTF-8 and control characters other than NUL
  bool fin_point_ou_espace = false;  // a final dot or space
};
// The one check of a path component of outside input: its first fault that `regles` does not let pass.
DefautComposant defaut_composant(std::string_view composant, ReglesComposant regles = {});

// Joins a '/'-separated relative text onto a base folder, component by component. Refuses a component
// that is "..", holds a drive name (':'), a backslash, a NUL byte or is a Windows device name: a migration
// folder is outside input.
Resultat<std::filesystem::path> joindre_chemin_relatif(const std::filesystem::path& base, std::string_view relatif);
// The refusal joindre_chemin_relatif would give for `relatif`, without building the path.
std::optional<Erreur> refus_joindre_chemin_relatif(std::string_view relatif);
// The names of a '/'-separated relative path, in order, empty ones left out.
std::vector<std::string_view> noms_relatifs(std::string_view relatif);
// Appends each non-empty piece of `relatif`, cut at '\' and '/', to `base`: for the program's own relative
// paths ("AppData\\Local"), never for outside input.
std::filesystem::path joindre_relatif(const std::filesystem::path& base, std::string_view relatif);
// Creates the folder and its parents; "Impossible de créer {} : {}" on failure.
Resultat<std::filesystem::path> creer_dossier(std::filesystem::path dossier);
// `nomme` itself when `pris` says it is free, else the first of "<nomme>_2", "<nomme>_3"... that is.
std::filesystem::path premier_nom_libre(const std::filesystem::path& nomme,
                                        const std::function<bool(const std::filesystem::path&)>& pris);
// True when something, a dangling link included, is at that path.
bool chemin_occupe(const std::filesystem::path& chemin);
// The nearest of `chemin` (made absolute) and its ancestors at which something is; in `premier_absent`, when
// given, the highest of those missing (empty when `chemin` is there).
std::filesystem::path lieu_existant(const std::filesystem::path& chemin,
                                    std::filesystem::path* premier_absent = nullptr);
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
