#include "nettoyeur/categories_windows.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <system_error>

#include "commun/texte.h"
#include "nettoyeur/selection.h"
#include "plateforme/bureau.h"
#include "plateforme/environnement.h"
#include "plateforme/fichiers.h"
#include "plateforme/suppression.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* groupe_windows = "Windows";
constexpr const char* groupe_gros_gains = "Windows (gros gains, administrateur)";
constexpr const char* groupe_applications = "Applications";

DossierOptionnel variable_dossier(std::string_view nom) {
  auto v = variable_environnement(nom);
  if (!v || v->empty()) return std::nullopt;
  return chemin_utf8(*v);
}

bool fichier_sans_lien(const fs::path& chemin) {
  auto suivi = infos_chemin(chemin, true);
  auto propre = infos_chemin(chemin, false);
  return suivi && propre && suivi->type != TypeEntree::Dossier && propre->type != TypeEntree::Lien;
}

EmplacementNettoyage dossier(const DossierOptionnel& chemin, std::optional<std::string> motif = std::nullopt,
                             std::uint64_t age = 0) {
  if (!chemin) return EmplacementAbsent{};
  return EmplacementDossier{*chemin, std::move(motif), age, true};
}

EmplacementNettoyage fichier(const DossierOptionnel& chemin) {
  if (!chemin) return EmplacementAbsent{};
  return EmplacementFichier{*chemin};
}

CategorieNettoyage fixe(const char* id, const char* groupe, const char* libelle, bool presel,
                        std::vector<EmplacementNettoyage> cibles, const char* note = "") {
  auto c = nouvelle_categorie(id, groupe, libelle, presel);
  c.emplacements = sans_absents(std::move(cibles));
  c.note = note;
  return c;
}

struct BasesWindows {
  DossierOptionnel local, itinerant;
  fs::path system_root, program_data, racine, temp_racine;
  DossierOptionnel temp;
};

BasesWindows lire_bases() {
  BasesWindows b;
  b.local = variable_dossier("LOCALAPPDATA");
  b.itinerant = variable_dossier("APPDATA");
  b.system_root = variable_dossier("SystemRoot").value_or(fs::path("C:\\Windows"));
  b.program_data = variable_dossier("ProgramData").value_or(fs::path("C:\\ProgramData"));
  auto lecteur = variable_environnement("SystemDrive");
  // The drive followed by the platform's separator ("C:\" on Windows).
  b.racine = fs::path(lecteur ? *lecteur : std::string("C:")).concat(std::string(1, fs::path::preferred_separator));
  b.temp = variable_dossier("TEMP");
  if (!b.temp) b.temp = joindre_chemin_env(b.local, "Temp");
  return b;
}

std::vector<CategorieNettoyage> navigateurs_firefox(const BasesWindows& b) {
  struct Famille {
    const char* nom;
    const char* dossier;
    const char* processus;
  };
  static const Famille familles[] = {
      {"Firefox", "Mozilla\\Firefox\\Profiles", "firefox.exe"}, {"LibreWolf", "librewolf\\Profiles", "librewolf.exe"},
      {"Waterfox", "Waterfox\\Profiles", "waterfox.exe"},       {"Zen", "zen\\Profiles", "zen.exe"},
      {"Floorp", "Floorp\\Profiles", "floorp.exe"},
  };
  std::vector<CategorieNettoyage> cats;
  for (const auto& f : familles) {
    std::string nom = f.nom, cle = cle_navigateur(nom);
    auto profils = dossiers_profil_firefox({joindre_chemin_env(b.itinerant, f.dossier)});
    std::vector<fs::path> locaux;
    if (auto base_locale = joindre_chemin_env(b.local, f.dossier)) locaux = sous_dossiers(*base_locale);

    auto cache = nouvelle_categorie(cle + "_cache", nom, "Cache", true);
    cache.titre = nom + " — Cache";
    for (const auto* liste : {&locaux, &profils})
      for (const auto& p : *liste)
        for (const char* s : {"cache2", "startupCache", "thumbnails"})
          cache.emplacements.push_back(EmplacementDossier{p / s, std::nullopt, 0, true});
    auto cookies = nouvelle_categorie(cle + "_cookies", nom, "Cookies (vous déconnecte des sites)", false);
    cookies.titre = nom + " — Cookies";
    for (const auto& p : profils)
      for (const char* s : {"cookies.sqlite", "cookies.sqlite-wal", "cookies.sqlite-shm"})
        cookies.emplacements.push_back(EmplacementFichier{p / s});
    for (auto* c : {&cache, &cookies}) {
      *c = avec_processus(std::move(*c), {f.processus});
      c->present = !profils.empty();
      cats.push_back(std::move(*c));
    }
  }
  return cats;
}

}  // namespace

DossierOptionnel joindre_chemin_env(const DossierOptionnel& base, std::string_view relatif) {
  if (!base) return std::nullopt;
  fs::path r = *base;
  std::size_t debut = 0;
  while (debut <= relatif.size()) {
    auto fin = relatif.find_first_of("\\/", debut);
    auto piece = relatif.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut);
    if (!piece.empty()) r /= fs::path(std::string(piece));
    if (fin == std::string_view::npos) break;
    debut = fin + 1;
  }
  return r;
}

std::string cle_navigateur(std::string_view nom) {
  std::string bas = minuscules(nom), cle;
  std::size_t i = 0;
  while (i < bas.size()) {
    const std::size_t debut = i;
    const UChar32 c = lire_point_utf8(bas, i);
    if (c >= 0 && (u_isalpha(c) || u_isdigit(c)))
      cle.append(bas, debut, i - debut);
    else
      cle.push_back('_');
  }
  return cle;
}

std::string lettre_oui(std::uint16_t langue) {
  switch (langue & 0x3FF) {
    case 0x07:
    case 0x13:
      return "J";
    case 0x0A:
    case 0x10:
    case 0x16:
      return "S";
    case 0x0C:
      return "O";
    default:
      return "Y";
  }
}

std::vector<DossierOptionnel> chemins_caches_application(const std::vector<DossierOptionnel>& bases) {
  static const char* sous[] = {"Cache",    "Code Cache",        "GPUCache", "DawnCache", "DawnGraphiteCache",
                               "Service Worker/CacheStorage", "Service Worker/ScriptCache"};
  std::vector<DossierOptionnel> chemins;
  for (const auto& b : bases) {
    if (!b) continue;
    for (const char* s : sous) {
      fs::path p = *b;
      std::string_view reste = s;
      // One component per '/'-separated part.
      for (auto pos = reste.find('/'); pos != std::string_view::npos; pos = reste.find('/')) {
        p /= std::string(reste.substr(0, pos));
        reste.remove_prefix(pos + 1);
      }
      p /= std::string(reste);
      chemins.push_back(p);
    }
  }
  return chemins;
}

CategorieNettoyage categorie_application(const std::string& id, const std::string& nom,
                                         const std::vector<DossierOptionnel>& candidats,
                                         const std::vector<std::string>& processus, const std::string& note) {
  auto c = nouvelle_categorie(id, groupe_applications, nom, false);
  bool present = false;
  for (const auto& cand : candidats) {
    if (!cand) continue;
    c.emplacements.push_back(EmplacementDossier{*cand, std::nullopt, 0, true});
    present = present || est_dossier(*cand);
  }
  c = avec_processus(std::move(c), processus);
  c.note = note;
  c.present = present;
  c.titre = fmt::format("{} — Cache", nom);
  auto parenthese = nom.find(" (");
  c.programme = parenthese == std::string::npos ? nom : nom.substr(0, parenthese);
  return c;
}

std::vector<fs::path> dossiers_profil_chromium(const DossierOptionnel& base, bool base_est_profil) {
  std::vector<fs::path> profils;
  if (!base || !est_dossier(*base)) return profils;
  if (base_est_profil) return {*base};
  std::error_code e;
  fs::directory_iterator it(*base, e);
  if (e) return profils;
  for (; it != fs::directory_iterator(); it.increment(e)) {
    if (e) break;
    std::string nom = texte_chemin(it->path().filename());
    bool nom_profil =
        nom == "Default" || nom.rfind("Profile ", 0) == 0 || nom == "System Profile" || nom == "Guest Profile";
    auto infos = infos_chemin(it->path(), true);
    if (nom_profil && infos && infos->type == TypeEntree::Dossier) profils.push_back(it->path());
  }
  return profils;
}

std::vector<CategorieNettoyage> categories_navigateur_chromium(const std::string& nom,
                                                               const std::vector<DossierOptionnel>& bases,
                                                               const std::string& processus, bool base_est_profil) {
  static const char* caches_profil[] = {"Cache",       "Code Cache",        "GPUCache",
                                        "DawnCache",   "DawnGraphiteCache", "DawnWebGPUCache",
                                        "Service Worker/CacheStorage", "Service Worker/ScriptCache"};
  const std::string cle = cle_navigateur(nom);
  std::vector<fs::path> distinctes;
  for (const auto& b : bases)
    if (b && std::find(distinctes.begin(), distinctes.end(), *b) == distinctes.end()) distinctes.push_back(*b);

  auto cache = nouvelle_categorie(cle + "_cache", nom, "Cache", true);
  cache.titre = nom + " — Cache";
  auto cookies = nouvelle_categorie(cle + "_cookies", nom, "Cookies (vous déconnecte des sites)", false);
  cookies.titre = nom + " — Cookies";
  auto historique = nouvelle_categorie(cle + "_history", nom, "Historique de navigation", false);
  historique.titre = nom + " — Historique";
  bool trouve = false;
  for (const auto& base : distinctes) {
    auto profils = dossiers_profil_chromium(base, base_est_profil);
    trouve = trouve || !profils.empty();
    for (const auto& p : profils)
      for (const char* s : caches_profil)
        cache.emplacements.push_back(dossier(joindre_chemin_env(p, s)));
    if (!base_est_profil)
      for (const char* s : {"ShaderCache", "GrShaderCache", "GraphiteDawnCache"})
        cache.emplacements.push_back(dossier(base / s));
    for (const auto& p : profils) {
      for (const char* s : {"Network/Cookies", "Network/Cookies-journal", "Cookies", "Cookies-journal"})
        cookies.emplacements.push_back(fichier(joindre_chemin_env(p, s)));
      for (const char* s : {"History", "History-journal", "Visited Links", "Top Sites", "Top Sites-journal"})
        historique.emplacements.push_back(fichier(joindre_chemin_env(p, s)));
    }
  }
  std::vector<CategorieNettoyage> cats;
  for (auto* c : {&cache, &cookies, &historique}) {
    *c = avec_processus(std::move(*c), {processus});
    c->present = trouve;
    cats.push_back(std::move(*c));
  }
  return cats;
}

std::vector<fs::path> dossiers_profil_firefox(const std::vector<DossierOptionnel>& bases_itinerantes) {
  std::vector<fs::path> profils;
  for (const auto& b : bases_itinerantes) {
    if (!b) continue;
    for (const auto& p : sous_dossiers(*b))
      if (fichier_sans_lien(p / "prefs.js")) profils.push_back(p);
  }
  return profils;
}

std::vector<CategorieNettoyage> categories_nettoyage_windows() {
  return categories_nettoyage_windows(langue_interface_utilisateur());
}

std::vector<CategorieNettoyage> categories_nettoyage_windows(std::optional<std::uint16_t> langue) {
  const BasesWindows b = lire_bases();
  const DossierOptionnel sr = b.system_root, pd = b.program_data;
  auto loc = [&](std::string_view rel) { return joindre_chemin_env(b.local, rel); };
  std::vector<CategorieNettoyage> cats;

  auto temp = fixe("win_temp", groupe_windows, "Fichiers temporaires (utilisateur)", true, {dossier(b.temp, {}, 86400)},
                   "plus de 24 h");
  cats.push_back(std::move(temp));
  cats.push_back(fixe("win_systemp", groupe_windows, "Fichiers temporaires (système)", true,
                      {dossier(joindre_chemin_env(sr, "Temp"), {}, 86400)}));
  auto corbeille = fixe("win_recycle", groupe_windows, "Corbeille", true, {});
  corbeille.genre = GenreNettoyage::Corbeille;
  cats.push_back(std::move(corbeille));
  cats.push_back(fixe("win_thumbs", groupe_windows, "Cache des miniatures et icônes", true,
                      {dossier(loc("Microsoft\\Windows\\Explorer"), "thumbcache_*.db"),
                       dossier(loc("Microsoft\\Windows\\Explorer"), "iconcache_*.db")}));
  cats.push_back(fixe("win_update", groupe_windows, "Téléchargements Windows Update", true,
                      {dossier(joindre_chemin_env(sr, "SoftwareDistribution\\Download"), {}, 259200)}));
  cats.push_back(fixe(
      "win_delivery", groupe_windows, "Cache d'optimisation de livraison", true,
      {dossier(joindre_chemin_env(
          sr, "ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\DeliveryOptimization\\Cache"))}));
  cats.push_back(fixe("win_wer", groupe_windows, "Rapports d'erreurs Windows", true,
                      {dossier(joindre_chemin_env(pd, "Microsoft\\Windows\\WER\\ReportArchive")),
                       dossier(joindre_chemin_env(pd, "Microsoft\\Windows\\WER\\ReportQueue")),
                       dossier(loc("Microsoft\\Windows\\WER\\ReportArchive")),
                       dossier(loc("Microsoft\\Windows\\WER\\ReportQueue"))}));
  cats.push_back(fixe("win_dumps", groupe_windows, "Fichiers de vidage (plantages)", true,
                      {dossier(loc("CrashDumps")), dossier(joindre_chemin_env(sr, "Minidump")),
                       fichier(joindre_chemin_env(sr, "MEMORY.DMP")),
                       dossier(joindre_chemin_env(pd, "Microsoft\\Windows\\WER\\Temp"))}));
  cats.push_back(fixe("win_shaders", groupe_windows, "Cache des shaders (DirectX / carte graphique)", true,
                      {dossier(loc("D3DSCache")), dossier(loc("NVIDIA\\DXCache")), dossier(loc("NVIDIA\\GLCache")),
                       dossier(loc("AMD\\DxCache")), dossier(loc("AMD\\DxcCache")), dossier(loc("AMD\\VkCache"))}));
  cats.push_back(fixe("win_logs", groupe_windows, "Anciens journaux d'installation", true,
                      {dossier(joindre_chemin_env(sr, "Logs\\CBS"), "*.log", 604800),
                       dossier(joindre_chemin_env(sr, "Logs\\CBS"), "*.cab", 604800),
                       dossier(joindre_chemin_env(sr, "Logs\\DISM"), "*.log", 604800),
                       dossier(joindre_chemin_env(sr, "Panther"), "*.log", 604800)}));

  const fs::path ancien = b.racine / "Windows.old";
  auto win_old = fixe("win_old", groupe_gros_gains, "Ancienne installation (Windows.old)", false, {},
                      "retour à l'ancienne version impossible ensuite");
  win_old.genre = GenreNettoyage::CommandesAdmin;
  win_old.present = est_dossier(ancien);
  const std::string p = texte_natif_chemin(ancien);
  const std::string y = lettre_oui(langue.value_or(0));
  win_old.commandes = {{"takeown", "/F", p, "/R", "/A", "/D", y},
                       {"icacls", p, "/grant", "*S-1-5-32-544:F", "/T", "/C", "/Q"},
                       {"cmd", "/c", "rd", "/s", "/q", p}};
  win_old.volumes = {b.racine};
  win_old.reste = MesureChemins{{ancien}};
  win_old.estimation = MesureChemins{{ancien}};
  cats.push_back(std::move(win_old));

  auto dism = fixe("win_dism", groupe_gros_gains, "Composants Windows remplacés (DISM)", false, {}, "5 à 15 minutes");
  dism.genre = GenreNettoyage::CommandesAdmin;
  dism.present = fichier_sans_lien(*joindre_chemin_env(sr, "System32\\Dism.exe"));
  dism.commandes = {{"Dism.exe", "/Online", "/Cleanup-Image", "/StartComponentCleanup"}};
  dism.volumes = {b.racine};
  cats.push_back(std::move(dism));

  cats.push_back(fixe("win_recent", "Confidentialité", "Liste des documents récents", false,
                      {dossier(joindre_chemin_env(b.itinerant, "Microsoft\\Windows\\Recent"), "*.lnk")}));

  cats.push_back(categorie_application(
      "app_teams", "Microsoft Teams",
      chemins_caches_application(
          {loc("Packages\\MSTeams_8wekyb3d8bbwe\\LocalCache\\Microsoft\\MSTeams\\EBWebView\\Default"),
           joindre_chemin_env(b.itinerant, "Microsoft\\Teams")}),
      {"ms-teams.exe", "teams.exe"}, ""));
  cats.push_back(categorie_application("app_discord", "Discord",
                                       chemins_caches_application({joindre_chemin_env(b.itinerant, "discord")}),
                                       {"discord.exe"}, ""));
  cats.push_back(categorie_application(
      "app_spotify", "Spotify",
      {loc("Spotify\\Data"), loc("Spotify\\Browser\\Cache"),
       loc("Packages\\SpotifyAB.SpotifyMusic_zpdnekdrzrea0\\LocalCache\\Spotify\\Data")},
      {"spotify.exe"}, "titres téléchargés gardés"));
  cats.push_back(categorie_application("app_steam", "Steam (pages du magasin)", {loc("Steam\\htmlcache")},
                                       {"steam.exe", "steamwebhelper.exe"}, ""));

  struct Chromium {
    const char* nom;
    const char* dossier;
    const char* processus;
    bool itinerant;
  };
  static const Chromium chromiums[] = {
      {"Google Chrome", "Google\\Chrome\\User Data", "chrome.exe", false},
      {"Microsoft Edge", "Microsoft\\Edge\\User Data", "msedge.exe", false},
      {"Brave", "BraveSoftware\\Brave-Browser\\User Data", "brave.exe", false},
      {"Vivaldi", "Vivaldi\\User Data", "vivaldi.exe", false},
      {"Chromium", "Chromium\\User Data", "chromium.exe", false},
      {"Opera", "Opera Software\\Opera Stable", "opera.exe", true},
      {"Opera GX", "Opera Software\\Opera GX Stable", "opera.exe", true},
  };
  for (const auto& n : chromiums) {
    std::vector<DossierOptionnel> bases;
    if (n.itinerant) bases.push_back(joindre_chemin_env(b.itinerant, n.dossier));
    bases.push_back(loc(n.dossier));
    for (auto& c : categories_navigateur_chromium(n.nom, bases, n.processus, n.itinerant)) cats.push_back(std::move(c));
  }
  for (auto& c : navigateurs_firefox(b)) cats.push_back(std::move(c));
  return cats;
}
