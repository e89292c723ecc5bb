/*
 * Builds catalogue elements from folders found by scanning rather than from fixed paths.
 * chercher_autres_dossiers walks one root's entries in case-insensitive name order, drops hidden,
 * system, listed, covered and empty folders, and turns each survivor into an element through
 * element_autre_dossier, ticked only when it holds no executable and no earlier capture.
 * ajouter_elements_appdata walks AppData\Roaming then AppData\Local the same way, and for the
 * running user's roaming folders reads the HKCU\Software sub-key list at most once per call. The
 * name lists are spans over function-local static arrays, so they stay valid for the whole
 * program.
 */
#include "elements/autres_dossiers.h"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "commun/empreinte.h"
#include "commun/texte.h"
#include "elements/identifiants.h"
#include "elements/manifeste.h"
#include "plateforme/environnement.h"
#include "plateforme/fichiers.h"
#include "plateforme/registre.h"
#include "plateforme/volumes.h"

namespace fs = std::filesystem;

namespace {

// Exact byte comparison: it matches without case only because callers lower-case `nom` and the
// lists are written in lower case.
bool dans(std::span<const std::string_view> noms, std::string_view nom) {
  return std::find(noms.begin(), noms.end(), nom) != noms.end();
}

// A read error ends the listing quietly, so an unreadable folder yields the entries read so far,
// possibly none. The stable sort keeps the system's order among names equal without case, so scans
// come out in a repeatable order.
std::vector<fs::directory_entry> entrees_triees(const fs::path& dossier) {
  std::vector<fs::directory_entry> entrees;
  std::error_code e;
  fs::directory_iterator it(dossier, e);
  for (; !e && it != fs::directory_iterator(); it.increment(e)) entrees.push_back(*it);
  std::stable_sort(entrees.begin(), entrees.end(), ordre_noms_sans_casse);
  return entrees;
}

// A folder that cannot be opened counts as empty, so the scan skips it like a truly empty one.
bool non_vide(const fs::path& dossier) {
  std::error_code e;
  fs::directory_iterator it(dossier, e);
  return !e && it != fs::directory_iterator();
}

// A folder a capture made (its manifest, or the name the capture gives its folders), or one that holds
// such folders directly (at most 400 entries read): the technician's disk, or a backup kept on a data disk.
bool est_migration(const fs::path& dossier) {
  // The name is lower-cased first, so "Migration_..." and "MIGRATION_..." count as well.
  if (minuscules(texte_chemin(dossier.filename())).starts_with("migration_")) return true;
  std::error_code e;
  return fs::is_regular_file(dossier / nom_fichier_manifeste, e);
}

// Linked folders are not followed, and an entry whose type cannot be read fails the test rather
// than stopping the loop.
bool tient_des_migrations(const fs::path& dossier) {
  if (est_migration(dossier)) return true;
  std::error_code e;
  fs::directory_iterator it(dossier, e);
  // `lues` counts every entry, files included, so a folder with 400 files before its first capture
  // folder is not recognised.
  for (int lues = 0; !e && it != fs::directory_iterator() && lues < 400; it.increment(e), ++lues) {
    std::error_code f;
    if (it->is_directory(f) && !it->is_symlink(f) && est_migration(it->path())) return true;
  }
  return false;
}

// The first 5 bytes of the BLAKE3 digest, in hexadecimal.
std::string hash_court(std::string_view texte) { return empreinte_hex(texte).substr(0, 10); }

// A path ending in a separator has an empty filename, so it first steps up to the folder itself:
// "D:\Dossier\" becomes "D:\Dossier", whose parent text is "D:\". A drive root such as "D:\" has
// no relative path and gives an empty text.
std::string texte_parent(const fs::path& dossier) {
  fs::path p = dossier;
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  if (!p.has_relative_path()) return {};
  return texte_chemin(p.parent_path());
}

}  // namespace

// The span refers to static storage, so callers may keep it without copying the names.
std::span<const std::string_view> exclusions_profil() {
  static constexpr std::array<std::string_view, 39> noms{
      "appdata", "application data", "cookies", "local settings", "my documents", "nethood", "printhood", "recent",
      "sendto", "start menu", "templates", "mes documents", "menu démarrer", "modèles", "voisinage réseau",
      "voisinage d'impression", "desktop", "documents", "pictures", "music", "videos", "downloads", "favorites",
      "links", "searches", "contacts", "3d objects", "intelgraphicsprofiles", "microsoftedgebackups", "ansel",
      "tracing", "snap", "bureau", "images", "musique", "vidéos", "téléchargements", "favoris", "public"};
  return noms;
}

std::span<const std::string_view> exclusions_racine_lecteur() {
  static constexpr std::array<std::string_view, 42> noms{
      "windows", "program files", "program files (x86)", "programdata", "users", "documents and settings",
      "perflogs", "$recycle.bin", "recycler", "system volume information", "recovery", "boot", "config.msi",
      "msocache", "intel", "amd", "nvidia", "drivers", "dell", "hp", "lenovo", "swsetup", "onedrivetemp",
      "$winreagent", "$sysreset", "$windows.~bt", "$windows.~ws", "$getcurrent", "esd", "windows.old", "inetpub",
      "korvanet-migration", "xboxgames", "found.000", "temp", "tmp", "msys64", "cygwin64", "python", "efi",
      "sources", "support"};
  return noms;
}

std::span<const std::string_view> dossiers_appdata_ignores() {
  static constexpr std::array<std::string_view, 59> noms{
      "microsoft", "packages", "temp", "crashdumps", "d3dscache", "nvidia", "nvidia corporation", "amd", "ati",
      "intel", "realtek", "google", "bravesoftware", "vivaldi", "chromium", "mozilla", "opera software",
      "librewolf", "waterfox", "floorp", "zen", "thunderbird", "programs", "packagemanagement", "pip", "npm-cache",
      "comms", "connecteddevicesplatform", "placeholdertilelogofolder", "publishers", "virtualstore",
      "application data", "history", "temporary internet files", "squirreltemp", "elevateddiagnostics",
      "diagnostics", "iconcache.db", "microsoft help", "macromedia", "sun", "adobe", "apple", "apple computer",
      "package cache", "dbg", "downloaded installations", "speech", "fontconfig", "cache", "caches", "gamedvr",
      "microsoftedge", "winget", "windows", "identities", "locallow", "korvanetnettoyeur", "korvanetmigration"};
  return noms;
}

// Unlike the other lists, these names keep their case, come in both spellings ("Cache" and
// "cache"), and some are sub-paths with '/'; they go to definir_exclusions, not to dans.
std::span<const std::string_view> exclusions_appdata() {
  static constexpr std::array<std::string_view, 21> noms{
      "Cache", "cache", "Caches", "Code Cache", "GPUCache", "ShaderCache", "GrShaderCache", "DawnCache", "Crashpad",
      "CrashDumps", "Crash Reports", "logs", "Logs", "log", "Temp", "temp", "tmp", "Service Worker/CacheStorage",
      "Service Worker/ScriptCache", "blob_storage", "Cache_Data"};
  return noms;
}

// Elements are appended in the sorted order of the root's entries; nothing already in the
// catalogue is changed.
void chercher_autres_dossiers(const fs::path& racine, std::span<const std::string_view> noms,
                              const std::vector<fs::path>& couverts, std::vector<Element>& catalogue) {
  for (const auto& entree : entrees_triees(racine)) {
    const fs::path& dossier = entree.path();
    auto attributs = attributs_fichier(dossier);
    // A folder whose attributes cannot be read is skipped, as are hidden and system folders.
    if (!attributs || !attributs->dossier || attributs->cache || attributs->systeme) continue;
    const std::string nom = minuscules(texte_chemin(dossier.filename()));
    // Names starting with '$', '.' or "onedrive" are skipped whatever `noms` holds; all tests use
    // the lower-cased name.
    if (nom.starts_with('$') || nom.starts_with('.') || nom.starts_with("onedrive") || dans(noms, nom)) continue;
    if (std::any_of(couverts.begin(), couverts.end(), [&](const fs::path& c) { return sous_chemin(c, dossier); }))
      continue;
    if (!non_vide(dossier)) continue;
    // Only the folder and its "bin" sub-folder are searched, each up to 400 entries; a software
    // folder is always offered unticked with note_logiciel.
    bool logiciel = contient_executable(dossier) || contient_executable(dossier / "bin");
    // Other captures are offered unticked: copied along, they would carry other customers' data.
    Element element = logiciel ? element_autre_dossier(dossier, note_logiciel, false)
                               : element_autre_dossier(dossier, note_meme_endroit, !tient_des_migrations(dossier));
    // The id comes from the lower-cased path, so one folder reached through two roots (the
    // profile's drive and the drive list) gives the same id and only its first element is kept.
    bool deja = std::any_of(catalogue.begin(), catalogue.end(), [&](const Element& e) { return e.id == element.id; });
    if (!deja) catalogue.push_back(std::move(element));
  }
}

// The hash is taken over the lower-cased path text, so "D:\Photos" and "d:\photos" share an id and
// a destination, while two folders of one name on different drives get different
// "autres/<slug>_<hash>" destinations.
Element element_autre_dossier(const fs::path& dossier, std::string_view note, bool coche) {
  const std::string texte = texte_chemin(dossier);
  const std::string hash = hash_court(minuscules(texte));
  Element e = nouvel_element(std::string(prefixe_autre) + hash, std::string(cat_autres), chemin_texte(dossier));
  e.sources.push_back(SourceElement{dossier, "autres/" + en_slug(e.nom) + "_" + hash});
  const std::string parent = texte_parent(dossier);
  // The parent text is empty for a folder that is itself a root, giving "Dans " with nothing after
  // it.
  e.note = note.empty() ? fmt::format("Dans {}", parent) : fmt::format("Dans {} — {}", parent, note);
  e.origine = texte;
  e.coche = coche;
  return e;
}

// Only the folder's own entries are looked at, not sub-folders; names are lower-cased so ".EXE"
// and ".Dll" match. An unreadable folder gives false.
bool contient_executable(const fs::path& dossier) {
  std::error_code e;
  fs::directory_iterator it(dossier, e);
  int lues = 0;
  // Every entry counts toward the 400, whatever its name or type.
  for (; !e && it != fs::directory_iterator() && lues < 400; it.increment(e)) {
    ++lues;
    const std::string nom = minuscules(texte_chemin(it->path().filename()));
    if (nom.ends_with(".exe") || nom.ends_with(".dll")) return true;
  }
  return false;
}

std::vector<fs::path> lecteurs_a_parcourir() {
  // Without a SystemDrive variable the system drive is taken to be "C:".
  auto variable = variable_environnement("SystemDrive");
  const std::string systeme = variable ? *variable : std::string("C:");
  std::vector<fs::path> racines;
  for (const auto& lecteur : lecteurs_presents()) {
    // The drive is compared as letter plus ':' against the variable's exact text; drives of any
    // type other than fixed are left out.
    if (std::string{lecteur.lettre, ':'} == systeme || lecteur.type != TypeLecteur::Fixe) continue;
    racines.push_back(lecteur.racine);
  }
  return racines;
}

// The letter goes into the id, so a folder name present in both Roaming and Local yields two
// elements with distinct ids and destinations under "appdata/roaming/" and "appdata/local/".
void ajouter_elements_appdata(const fs::path& profil, bool profil_courant, std::vector<Element>& catalogue) {
  struct Racine {
    const char* dossier;
    const char* lettre;
  };
  // Empty until the first roaming folder of the running user needs it, so the registry is read at
  // most once per call and not at all for other profiles.
  std::optional<std::vector<std::string>> cles_logiciels;
  for (auto [nom_racine, lettre] : {Racine{"Roaming", "R"}, Racine{"Local", "L"}}) {
    const bool itinerant = std::string_view(lettre) == "R";
    for (const auto& entree : entrees_triees(joindre_relatif(profil, std::string("AppData\\") + nom_racine))) {
      const fs::path& dossier = entree.path();
      auto attributs = attributs_fichier(dossier);
      // Hidden and system folders are kept here, unlike in chercher_autres_dossiers; only a
      // missing or non-folder entry is skipped.
      if (!attributs || !attributs->dossier) continue;
      const std::string nom = texte_chemin(dossier.filename());
      // The skip list is checked on the lower-cased name, but the id and destination keep the
      // folder's own spelling.
      if (nom.starts_with('.') || dans(dossiers_appdata_ignores(), minuscules(nom))) continue;

      Element e = nouvel_element(fmt::format("{}{}.{}", prefixe_appdata, lettre, nom), std::string(cat_appdata),
                                 fmt::format("{}  ({})", nom, nom_racine));
      e.sources.push_back(SourceElement{dossier, fmt::format("appdata/{}/{}", minuscules(nom_racine), nom)});
      definir_exclusions(e, exclusions_appdata());
      // Application-data elements start unticked.
      e.coche = false;
      if (itinerant && profil_courant) {
        if (!cles_logiciels) {
          auto r = sous_cles_registre("HKCU\\Software");
          // A failed registry read leaves an empty list, so no key is attached and the element
          // still goes in.
          cles_logiciels = r ? std::move(r).valeur() : std::vector<std::string>{};
        }
        for (const auto& cle : *cles_logiciels) {
          // Names are compared ignoring ASCII case only (accented letters must match byte for
          // byte); the key's own spelling goes into the path, and only the first match is used.
          if (egal_sans_casse_ascii(cle, nom)) {
            e.registre.push_back(fmt::format("HKCU\\Software\\{}", cle));
            break;
          }
        }
      }
      // The note tells whether registry settings travel with the folder, depending on whether a
      // key was attached above.
      e.note = e.registre.empty()
                   ? "Réglages du logiciel. Les licences liées au PC (Office, Adobe, antivirus) ne suivent pas."
                   : "Dossier et registre du logiciel. Les licences liées au PC (Office, Adobe, antivirus) ne suivent pas.";
      catalogue.push_back(std::move(e));
    }
  }
}
