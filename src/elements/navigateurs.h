// The twelve browsers the program knows: where each keeps its user data, its program file and the
// page of its saved passwords. Shared by the catalogue, the restores and the screens.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Navigateur {
  std::string cle;
  std::string nom;
  std::string racine_profil;  // under the local or roaming application-data folder ('\' separators)
  std::string programme;      // program file name
  std::string page_mots_de_passe;  // empty for the Firefox family
  std::vector<std::string> chemins_programme;  // relative to Program Files, Program Files (x86), LocalAppData
  bool local = false;     // `racine_profil` lies under AppData\Local, else AppData\Roaming
  bool chromium = false;  // Chromium family (passwords sealed to this Windows)
};

// The table, in this order: chrome, edge, brave, vivaldi, chromium, opera, operagx, firefox, librewolf,
// waterfox, zen, floorp.
std::span<const Navigateur> navigateurs_connus();
const Navigateur* navigateur_par_cle(std::string_view cle);

// The first existing file (not a folder) among %ProgramFiles%, %ProgramFiles(x86)% and %LOCALAPPDATA%
// (set and not empty, in that order) joined with each relative path in turn.
std::optional<std::filesystem::path> trouver_programme(const std::vector<std::string>& chemins_programme);
std::optional<std::filesystem::path> trouver_programme(const Navigateur& navigateur);

// AppData\Local or AppData\Roaming of the profile (by the row's `local`), joined with its `racine_profil`.
std::filesystem::path dossier_navigateur(const std::filesystem::path& profil, const Navigateur& navigateur);
