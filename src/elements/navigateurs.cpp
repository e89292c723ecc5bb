#include "elements/navigateurs.h"

#include <system_error>

#include "commun/chemins.h"
#include "plateforme/environnement.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

std::span<const Navigateur> navigateurs_connus() {
  static const std::vector<Navigateur> table{
      {"chrome", "Google Chrome", "Google\\Chrome\\User Data", "chrome.exe", "chrome://password-manager/settings",
       {"Google\\Chrome\\Application\\chrome.exe"}, true, true},
      {"edge", "Microsoft Edge", "Microsoft\\Edge\\User Data", "msedge.exe", "edge://wallet/settings",
       {"Microsoft\\Edge\\Application\\msedge.exe"}, true, true},
      {"brave", "Brave", "BraveSoftware\\Brave-Browser\\User Data", "brave.exe", "brave://password-manager/settings",
       {"BraveSoftware\\Brave-Browser\\Application\\brave.exe"}, true, true},
      {"vivaldi", "Vivaldi", "Vivaldi\\User Data", "vivaldi.exe", "vivaldi://settings/passwords",
       {"Vivaldi\\Application\\vivaldi.exe"}, true, true},
      {"chromium", "Chromium", "Chromium\\User Data", "chrome.exe", "chrome://password-manager/settings",
       {"Chromium\\Application\\chrome.exe"}, true, true},
      {"opera", "Opera", "Opera Software\\Opera Stable", "opera.exe", "opera://settings/passwords",
       {"Programs\\Opera\\opera.exe"}, false, true},
      {"operagx", "Opera GX", "Opera Software\\Opera GX Stable", "opera.exe", "opera://settings/passwords",
       {"Programs\\Opera GX\\opera.exe"}, false, true},
      {"firefox", "Mozilla Firefox", "Mozilla\\Firefox", "firefox.exe", "", {}, false, false},
      {"librewolf", "LibreWolf", "librewolf", "librewolf.exe", "", {}, false, false},
      {"waterfox", "Waterfox", "Waterfox", "waterfox.exe", "", {}, false, false},
      {"zen", "Zen", "zen", "zen.exe", "", {}, false, false},
      {"floorp", "Floorp", "Floorp", "floorp.exe", "", {}, false, false},
  };
  return table;
}

const Navigateur* navigateur_par_cle(std::string_view cle) {
  for (const auto& n : navigateurs_connus())
    if (n.cle == cle) return &n;
  return nullptr;
}

std::optional<fs::path> trouver_programme(const std::vector<std::string>& chemins_programme) {
  for (const char* variable : {"ProgramFiles", "ProgramFiles(x86)", "LOCALAPPDATA"}) {
    auto racine = variable_environnement(variable);
    if (!racine || racine->empty()) continue;
    for (const auto& rel : chemins_programme) {
      fs::path candidat = joindre_relatif(chemin_utf8(*racine), rel);
      std::error_code e;
      auto statut = fs::status(candidat, e);
      if (!e && fs::exists(statut) && !fs::is_directory(statut)) return candidat;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> trouver_programme(const Navigateur& navigateur) {
  return trouver_programme(navigateur.chemins_programme);
}

fs::path dossier_navigateur(const fs::path& profil, const Navigateur& navigateur) {
  fs::path appdata = joindre_relatif(profil, navigateur.local ? "AppData\\Local" : "AppData\\Roaming");
  return joindre_relatif(appdata, navigateur.racine_profil);
}
