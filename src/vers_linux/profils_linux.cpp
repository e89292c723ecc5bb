/*
 * Finds the profile root of a Firefox-family browser or Thunderbird in a Linux home, and rewrites
 * a profiles.ini copied from Windows to fit there. racine_profil_linux tries, in order, Firefox's
 * XDG folder, a Snap install, a Flatpak install and then the native folder from a fixed table.
 * reparer_profiles_ini deletes installs.ini and each profile's compatibility.ini, then reads
 * profiles.ini under a size cap. It finds the default profile from an Install section and buffers
 * each section's lines, rewritten by reecrire_ligne. When the next header or the end of the file
 * comes, reecrire_section_profiles_ini flushes that section, and the result replaces the file
 * whole.
 */
#include "vers_linux/profils_linux.h"

#include <algorithm>
#include <array>
#include <regex>

#include "plateforme/ecriture_fichier.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichiers.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

// A program key, its folder under the home when installed natively, whether a Snap is looked for,
// its Flatpak id, and the folder inside that Flatpak's data.
struct RacineProfil {
  std::string_view cle;
  std::string_view natif;  // under the home
  bool snap;
  std::string_view flatpak;  // application id
  std::string_view dans_flatpak;
};

constexpr std::array<RacineProfil, 6> racines{{
    {"firefox", ".mozilla/firefox", true, "org.mozilla.firefox", ".mozilla/firefox"},
    {"thunderbird", ".thunderbird", true, "org.mozilla.Thunderbird", ".thunderbird"},
    {"librewolf", ".librewolf", false, "io.gitlab.librewolf-community", ".librewolf"},
    {"waterfox", ".waterfox", false, "net.waterfox.waterfox", ".waterfox"},
    {"zen", ".zen", false, "app.zen_browser.zen", ".zen"},
    {"floorp", ".floorp", false, "one.ablaze.floorp", ".floorp"},
}};

// Adds a '/'-separated relative folder piece by piece.
fs::path joindre(fs::path base, std::string_view relatif) {
  // Empty pieces are skipped, so joindre("/h", ".mozilla//firefox") gives /h/.mozilla/firefox.
  while (!relatif.empty()) {
    auto fin = relatif.find('/');
    if (auto piece = relatif.substr(0, fin); !piece.empty()) base /= std::string(piece);
    if (fin == std::string_view::npos) break;
    relatif.remove_prefix(fin + 1);
  }
  return base;
}

bool dossier(const fs::path& chemin) {
  std::error_code e;
  // Any error reads as "not a folder".
  return fs::is_directory(chemin, e);
}

bool commence_par(std::string_view texte, std::string_view debut) {
  // substr clamps, so a text shorter than `debut` gives false.
  return texte.substr(0, debut.size()) == debut;
}

// "[name]" -> "name": leading '[' and trailing ']' removed.
std::string_view nom_de_section(std::string_view ligne) {
  while (!ligne.empty() && ligne.front() == '[') ligne.remove_prefix(1);
  while (!ligne.empty() && ligne.back() == ']') ligne.remove_suffix(1);
  return ligne;
}

bool chemin_absolu(std::string_view valeur) {
  // A drive letter with a separator ("C:\"), a UNC start ("\\") or '/': "Profiles/abc" is
  // relative.
  static const std::regex motif(R"(^([A-Za-z]:[\\/]|\\\\|/))");
  return std::regex_search(valeur.begin(), valeur.end(), motif);
}

// Lines split on line feeds, a carriage return before a line feed dropped; no line after a final feed.
std::vector<std::string> lignes_de(std::string_view texte) {
  std::vector<std::string> lignes;
  // An empty text gives no lines.
  while (!texte.empty()) {
    auto fin = texte.find('\n');
    if (fin == std::string_view::npos) {
      lignes.emplace_back(texte);
      break;
    }
    auto ligne = texte.substr(0, fin);
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    lignes.emplace_back(ligne);
    texte.remove_prefix(fin + 1);
  }
  return lignes;
}

// The first "Default=" of a section whose name starts with "Install", cut to its last component:
// "Default=Profiles/abc.default-release" gives "abc.default-release".
std::optional<std::string> defaut_choisi_de(const std::vector<std::string>& lignes) {
  std::string_view section;
  for (const auto& l : lignes) {
    auto t = rogner(l);
    if (commence_par(t, "[")) {
      section = nom_de_section(t);
      continue;
    }
    if (commence_par(section, "Install") && commence_par(t, "Default="))
      return dernier_composant(t.substr(8));
  }
  return std::nullopt;
}

// Path values become relative: in [Profile0], "C:\Users\a\...\Profiles\abc" gives
// "Path=Profiles/abc", and "Profiles\abc" gives "Path=Profiles/abc".
std::string reecrire_ligne(std::string_view ligne, std::string_view section) {
  auto egal = ligne.find('=');
  // A line without '=' (header, blank or comment) is kept untouched.
  if (egal == std::string_view::npos) return std::string(ligne);
  auto cle = rogner(ligne.substr(0, egal));
  auto valeur = rogner(ligne.substr(egal + 1));
  if (cle == "Path" && !valeur.empty()) {
    if (chemin_absolu(valeur)) {
      if (commence_par(section, "Profile")) return "Path=Profiles/" + dernier_composant(valeur);
      return "Path=" + dernier_composant(valeur);
    }
    std::string relatif(valeur);
    for (char& c : relatif)
      if (c == '\\') c = '/';
    return "Path=" + relatif;
  }
  // Forced to 1 because every Path written above is relative.
  if (cle == "IsRelative") return "IsRelative=1";
  return std::string(cle) + "=" + std::string(valeur);
}

}  // namespace

fs::path racine_profil_linux(const fs::path& maison, std::string_view cle, const fs::path& racine_systeme) {
  const RacineProfil* r = nullptr;
  for (const auto& candidat : racines)
    if (candidat.cle == cle) r = &candidat;
  // A key missing from the table gives home/".key".
  if (!r) return maison / ("." + std::string(cle));
  const std::string nom(cle);

  if (cle == "firefox") {
    auto xdg = maison / ".config" / "mozilla" / "firefox";
    // Firefox's XDG folder wins only while the older .mozilla/firefox is absent.
    if (dossier(xdg) && !dossier(maison / ".mozilla" / "firefox")) return xdg;
  }
  // A Snap is taken when home/snap/<name> is a folder or anything exists at /snap/bin/<name>,
  // before Flatpak is looked at.
  if (r->snap && (dossier(maison / "snap" / nom) || attributs_fichier(racine_systeme / "snap" / "bin" / nom)))
    return joindre(maison / "snap" / nom / "common", r->natif);
  const std::string id(r->flatpak);
  if ((dossier(maison / ".var" / "app" / id) || dossier(racine_systeme / "var" / "lib" / "flatpak" / "app" / id)) &&
      !chercher_dans_path(cle))
    return joindre(maison / ".var" / "app" / id, r->dans_flatpak);
  return joindre(maison, r->natif);
}

fs::path racine_profil_linux(const fs::path& maison, std::string_view cle) {
  return racine_profil_linux(maison, cle, "/");
}

std::optional<std::string> programme_navigateur_linux(std::string_view cle) {
  // Debian ships Firefox as "firefox-esr", hence the second name.
  for (std::string nom : {std::string(cle), std::string(cle) + "-esr"})
    if (chercher_dans_path(nom)) return nom;
  return std::nullopt;
}

std::string dernier_composant(std::string_view chemin) {
  while (!chemin.empty() && (chemin.back() == '\\' || chemin.back() == '/')) chemin.remove_suffix(1);
  auto sep = chemin.find_last_of("\\/");
  return std::string(sep == std::string_view::npos ? chemin : chemin.substr(sep + 1));
}

void reecrire_section_profiles_ini(const std::optional<std::string>& defaut_choisi, std::string_view nom_section,
                                   std::vector<std::string>& lignes_section, std::vector<std::string>& sortie) {
  // Install sections are never written back; Firefox recreates them on Linux.
  if (commence_par(nom_section, "Install")) {
    lignes_section.clear();
    return;
  }
  if (commence_par(nom_section, "Profile") && defaut_choisi) {
    // Every Default= line is dropped, so exactly one profile ends up marked, and only when a
    // default was chosen.
    std::erase_if(lignes_section, [](const std::string& l) { return commence_par(l, "Default="); });
    auto path = std::find_if(lignes_section.begin(), lignes_section.end(),
                             [](const std::string& l) { return commence_par(l, "Path="); });
    // Lines are already rewritten here, so "Path=" has no spaces and substr(5) is the value.
    if (path != lignes_section.end() && dernier_composant(std::string_view(*path).substr(5)) == *defaut_choisi) {
      auto dernier = lignes_section.end();
      for (auto it = lignes_section.begin(); it != lignes_section.end(); ++it)
        if (!rogner(*it).empty()) dernier = it;
      // Inserted after the last non-blank line so the blank separator lines stay at the section's
      // end.
      lignes_section.insert(dernier == lignes_section.end() ? dernier : dernier + 1, "Default=1");
    }
  }
  for (auto& l : lignes_section) sortie.push_back(std::move(l));
  // Cleared so the vector can collect the next section.
  lignes_section.clear();
}

bool reparer_profiles_ini(const fs::path& racine) {
  std::error_code e;
  // Errors ignored: a missing file is the usual case.
  fs::remove(racine / "installs.ini", e);
  // Iteration stops at the first error; a missing Profiles folder deletes nothing.
  for (auto it = fs::directory_iterator(racine / "Profiles", e); !e && it != fs::directory_iterator();
       it.increment(e)) {
    std::error_code ignore;
    fs::remove(it->path() / "compatibility.ini", ignore);
  }

  // Copied from the migration folder: never held whole beyond what a browser writes, since every line
  // costs several times its bytes below.
  auto texte = lire_fichier_entrant(racine / "profiles.ini", taille_max_profiles_ini);
  // The deletions above stay done even when this fails.
  if (!texte) return false;
  const auto lignes = lignes_de(*texte);
  // Taken from the original lines, before the Install sections are dropped.
  const auto defaut = defaut_choisi_de(lignes);

  std::vector<std::string> sortie;
  std::vector<std::string> section;
  std::string nom;
  for (const auto& l : lignes) {
    auto t = rogner(l);
    // A header flushes the section gathered so far under its old name before nom changes; the
    // first flush handles the lines before any header.
    if (commence_par(t, "[") && t.back() == ']') {
      reecrire_section_profiles_ini(defaut, nom, section, sortie);
      nom = std::string(nom_de_section(t));
      section.emplace_back(t);
    } else {
      // The raw line goes in, so a line without '=' keeps its spaces.
      section.push_back(reecrire_ligne(l, nom));
    }
  }
  reecrire_section_profiles_ini(defaut, nom, section, sortie);

  std::string resultat;
  // Every line, the last included, ends with a line feed.
  for (const auto& l : sortie) resultat += l + "\n";
  // Replaced whole: a write cut short leaves the copied file as it was.
  return remplacer_fichier(racine / "profiles.ini", resultat).ok();
}
