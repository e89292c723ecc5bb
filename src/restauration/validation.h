// A migration folder is outside input: before a restore builds any path from its manifest, every element
// id, prefix, registry-file path, `origine` piece and site-password key is checked here. A refused entry
// is left out of the restore and becomes an "À faire" line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "elements/manifeste.h"

// Why a text cannot be one path component (a file or folder name), or nothing when it can: empty, ".",
// "..", invalid UTF-8, a control character, a '/', a '\' or a ':' (drive or rooted names), a final dot or
// space (Windows drops them), or a Windows device name (nom_peripherique_windows).
std::optional<std::string> refus_composant(std::string_view composant);
// A '/'-separated relative path of the migration folder: every component accepted by refus_composant.
std::optional<std::string> refus_chemin_relatif(std::string_view relatif);
// The folder's path on the old PC: a drive ("D:" followed by '\' or '/') or a root ('\' or '/') first,
// then pieces cut at '\' and '/', each empty or accepted by refus_composant.
std::optional<std::string> refus_origine(std::string_view origine);
// True for an `origine` of the drive form ("D:\..." or "D:/..."): the only form whose drive a restore may
// look for on the new PC to put the folder back in its place.
bool origine_sur_lecteur(std::string_view origine);
// An element id: no separator, drive mark or control character, and the piece that a restore turns into
// a folder name ("fichiers." label, "nav." key, "appdata." name) a valid component.
std::optional<std::string> refus_id_element(std::string_view id);
// The id, every prefix, every registry-file path and the `origine` of one element.
std::optional<std::string> refus_element(const ManElement& element);
// Only the keys of the twelve known browsers.
bool cle_mots_de_passe_valide(std::string_view cle);

struct ManifesteValide {
  Manifeste manifeste;               // the accepted elements and password keys (each id and key once), in order
  std::vector<std::string> a_faire;  // one line per refused entry, and per element id repeated
};

ManifesteValide valider_manifeste(Manifeste manifeste);
