// The settings step of a capture: settings of the old PC (wallpaper, Wi-Fi, mail accounts, printers,
// software inventory, Linux-readiness audit) written into files of the capture's temporary folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "socle/resultat.h"

struct FichierReglage {
  std::filesystem::path chemin;  // the file to read
  std::string rel;               // its '/'-separated relative path in the migration folder
};

// What one call produced: the files, and remarks for the capture's journal (a printer list that did
// not parse, for one) that do not stop the element.
struct ReglagesCaptures {
  std::vector<FichierReglage> fichiers;
  std::vector<std::string> remarques;
};

inline constexpr std::string_view texte_wifi_sans_code = "code de protection requis pour les mots de passe Wi-Fi";

// Dispatch on the element id (exact comparison); an id that is not a setting gives nothing. A failure
// text is journalled by the capture after the element's label; files of a failed call are not sent.
Resultat<ReglagesCaptures> capturer_reglages(std::string_view id, const std::filesystem::path& dossier_temp,
                                             const std::filesystem::path& dossier_profil, bool profil_courant,
                                             const std::optional<std::string>& code_protection);

// Where the files of a setting lie in the migration folder: folders (the wallpaper, the Wi-Fi profiles) or
// files; nothing for an id that is not a setting.
std::vector<std::string_view> places_reglage(std::string_view id);

// The nine-line script that lists the printers as JSON between its markers.
std::string script_imprimantes();
// The software inventory ("reglages/logiciels.json", "reglages/profil-vendrix.json") and the
// Linux-readiness audit with its page and probe outputs, written into the temporary folder.
Resultat<ReglagesCaptures> inventaire_logiciels_reglage(const std::filesystem::path& dossier_temp);
Resultat<ReglagesCaptures> audit_linux_reglage(const std::filesystem::path& dossier_temp);

// The text of a PowerShell output between its markers "<<<J" and "J>>>", white space trimmed.
std::optional<std::string> json_entre_marqueurs(std::string_view texte);
