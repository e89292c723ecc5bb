// Folders the catalogue finds by scanning: extra folders of the profile and of the drives ("autre."),
// and the per-application settings folders under AppData ("appdata.").
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "elements/element.h"

// Lower-case name lists: profile folder (39), drive root (42), application-data skip list (59).
std::span<const std::string_view> exclusions_profil();
std::span<const std::string_view> exclusions_racine_lecteur();
std::span<const std::string_view> dossiers_appdata_ignores();
// Exclusions given to every application-data element (21).
std::span<const std::string_view> exclusions_appdata();

inline constexpr std::string_view note_logiciel = "Contient un logiciel : à réinstaller plutôt qu'à copier.";
inline constexpr std::string_view note_meme_endroit =
    "Restauré au même endroit (ou dans Documents si ce disque n'existe pas).";

// Appends one "autre." element per extra folder of `racine`: a visible, non-empty folder that is no
// link, is not named in `noms` (lower case), and holds no folder of `couverts`. An id already in the
// catalogue is not offered again.
void chercher_autres_dossiers(const std::filesystem::path& racine, std::span<const std::string_view> noms,
                              const std::vector<std::filesystem::path>& couverts, std::vector<Element>& catalogue);

// The element of an extra folder: id "autre." and the first 10 hex digits of the BLAKE3 digest of the
// lower-cased path text; note "Dans {parent}" or "Dans {parent} — {note}".
Element element_autre_dossier(const std::filesystem::path& dossier, std::string_view note, bool coche);

// True when one of the first 400 readable entries of the folder has a name ending in ".exe" or ".dll".
bool contient_executable(const std::filesystem::path& dossier);

// The roots of the other fixed drives to scan (not the system drive), in letter order.
std::vector<std::filesystem::path> lecteurs_a_parcourir();

// The "appdata." elements: the folders of AppData\Roaming ("R") then of AppData\Local ("L"). For the
// running user's roaming folders, the HKCU\Software sub-key of the same name, if any, goes with them.
void ajouter_elements_appdata(const std::filesystem::path& profil, bool profil_courant, std::vector<Element>& catalogue);
