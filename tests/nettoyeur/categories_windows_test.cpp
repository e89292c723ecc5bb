#include "nettoyeur/categories_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "nettoyeur/moteur.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::VariableTemporaire;

namespace {

// An environment whose Windows folders all lie in a fixture tree.
struct EnvironnementWindows {
  DossierTemporaire d;
  VariableTemporaire local{"LOCALAPPDATA", (d / "Local").string()};
  VariableTemporaire itinerant{"APPDATA", (d / "Roaming").string()};
  VariableTemporaire system_root{"SystemRoot", (d / "Windows").string()};
  VariableTemporaire program_data{"ProgramData", (d / "ProgramData").string()};
  VariableTemporaire lecteur{"SystemDrive", (d / "C").string()};
  VariableTemporaire temp{"TEMP", std::nullopt};
  EnvironnementWindows() {
    for (auto* s : {"Local", "Roaming", "Windows", "ProgramData", "C"}) fs::create_directories(d / s);
  }
};

const CategorieNettoyage& par_id(const std::vector<CategorieNettoyage>& cats, const std::string& id) {
  auto it = std::find_if(cats.begin(), cats.end(), [&](auto& c) { return c.id == id; });
  if (it == cats.end()) throw std::runtime_error("catégorie absente : " + id);
  return *it;
}

std::vector<std::string> cibles(const CategorieNettoyage& c, const fs::path& base) {
  std::vector<std::string> r;
  for (auto& e : c.emplacements) {
    if (auto* d = std::get_if<EmplacementDossier>(&e))
      r.push_back("D:" + d->chemin.lexically_relative(base).generic_string() + (d->motif ? "|" + *d->motif : "") +
                  (d->age_min ? "|" + std::to_string(d->age_min) : ""));
    if (auto* f = std::get_if<EmplacementFichier>(&e))
      r.push_back("F:" + f->chemin.lexically_relative(base).generic_string());
  }
  return r;
}

}  // namespace

TEST(CategoriesWindows, IdsOrdreEtPresenceSurUnPcVide) {
  EnvironnementWindows env;
  auto cats = categories_nettoyage_windows(std::nullopt);
  std::vector<std::string> ids;
  for (auto& c : cats) ids.push_back(c.id);
  std::vector<std::string> attendus = {"win_temp", "win_systemp", "win_recycle", "win_thumbs", "win_update",
                                       "win_delivery", "win_wer", "win_dumps", "win_shaders", "win_logs", "win_old",
                                       "win_dism", "win_recent", "app_teams", "app_discord", "app_spotify",
                                       "app_steam"};
  for (auto* k : {"google_chrome", "microsoft_edge", "brave", "vivaldi", "chromium", "opera", "opera_gx"})
    for (auto* s : {"_cache", "_cookies", "_history"}) attendus.push_back(std::string(k) + s);
  for (auto* k : {"firefox", "librewolf", "waterfox", "zen", "floorp"})
    for (auto* s : {"_cache", "_cookies"}) attendus.push_back(std::string(k) + s);
  EXPECT_EQ(ids, attendus);
  ASSERT_EQ(cats.size(), 48u);
  for (std::size_t i = 0; i < cats.size(); ++i) {
    bool fixe_present = i < 10 || i == 12;
    EXPECT_EQ(cats[i].present, fixe_present) << cats[i].id;
  }
  std::set<std::string> presel;
  for (auto& c : cats)
    if (c.preselectionne) presel.insert(c.id);
  EXPECT_EQ(presel.size(), 10u + 7u + 5u);
  EXPECT_FALSE(presel.contains("win_old"));
  EXPECT_TRUE(presel.contains("opera_gx_cache"));
  EXPECT_FALSE(presel.contains("firefox_cookies"));

  const fs::path b = env.d.chemin;
  EXPECT_EQ(cibles(par_id(cats, "win_temp"), b), std::vector<std::string>{"D:Local/Temp|86400"});
  EXPECT_EQ(par_id(cats, "win_temp").note, "plus de 24 h");
  EXPECT_EQ(cibles(par_id(cats, "win_thumbs"), b),
            (std::vector<std::string>{"D:Local/Microsoft/Windows/Explorer|thumbcache_*.db",
                                      "D:Local/Microsoft/Windows/Explorer|iconcache_*.db"}));
  EXPECT_EQ(cibles(par_id(cats, "win_dumps"), b),
            (std::vector<std::string>{"D:Local/CrashDumps", "D:Windows/Minidump", "F:Windows/MEMORY.DMP",
                                      "D:ProgramData/Microsoft/Windows/WER/Temp"}));
  EXPECT_EQ(cibles(par_id(cats, "win_logs"), b),
            (std::vector<std::string>{"D:Windows/Logs/CBS|*.log|604800", "D:Windows/Logs/CBS|*.cab|604800",
                                      "D:Windows/Logs/DISM|*.log|604800", "D:Windows/Panther|*.log|604800"}));
  EXPECT_EQ(cibles(par_id(cats, "win_recent"), b),
            std::vector<std::string>{"D:Roaming/Microsoft/Windows/Recent|*.lnk"});
  EXPECT_EQ(par_id(cats, "win_recent").groupe, "Confidentialité");
  EXPECT_EQ(par_id(cats, "win_recycle").genre, GenreNettoyage::Corbeille);
  EXPECT_EQ(par_id(cats, "win_update").groupe, "Windows");
  EXPECT_EQ(par_id(cats, "win_dism").groupe, "Windows (gros gains, administrateur)");
  EXPECT_EQ(par_id(cats, "win_dism").note, "5 à 15 minutes");
  auto teams = par_id(cats, "app_teams");
  EXPECT_EQ(teams.emplacements.size(), 14u);
  EXPECT_EQ(cibles(teams, b)[12], "D:Roaming/Microsoft/Teams/Service Worker/CacheStorage");
  EXPECT_EQ(teams.processus, (std::vector<std::string>{"ms-teams.exe", "teams.exe"}));
  EXPECT_EQ(teams.titre, "Microsoft Teams — Cache");
}

TEST(CategoriesWindows, SansTempNiLocalAppData) {
  EnvironnementWindows env;
  {
    VariableTemporaire temp("TEMP", (env.d / "MonTemp").string());
    EXPECT_EQ(cibles(par_id(categories_nettoyage_windows(0), "win_temp"), env.d.chemin),
              std::vector<std::string>{"D:MonTemp|86400"});
  }
  VariableTemporaire local("LOCALAPPDATA", std::nullopt);
  auto cats = categories_nettoyage_windows(0);
  const auto& temp = par_id(cats, "win_temp");
  EXPECT_TRUE(temp.emplacements.empty());
  EXPECT_TRUE(temp.present);
  EXPECT_EQ(cibles(par_id(cats, "win_wer"), env.d.chemin).size(), 2u);
  EXPECT_TRUE(par_id(cats, "win_shaders").emplacements.empty());
}

TEST(CategoriesWindows, ReglesDePresence) {
  EnvironnementWindows env;
  const fs::path b = env.d.chemin;
  fs::create_directories(b / "C/Windows.old/Windows");
  fs::create_directories(b / "Windows/System32/Dism.exe");  // a folder: not the tool
  fs::create_directories(b / "Local/Spotify/Data");
  for (auto* p : {"Default", "Profile 3", "Profiles", "Guest Profile"})
    fs::create_directories(b / "Local/Google/Chrome/User Data" / p);
  ecrire_fichier(b / "Local/Google/Chrome/User Data/Profile 9", "un fichier");
  fs::create_directories(b / "Roaming/Opera Software/Opera Stable");
  ecrire_fichier(b / "Roaming/Mozilla/Firefox/Profiles/abc.default/prefs.js", "");
  fs::create_directories(b / "Local/Mozilla/Firefox/Profiles/abc.default");
  fs::create_directories(b / "Roaming/librewolf/Profiles/sans_prefs");
  fs::create_directories(b / "Local/librewolf/Profiles/sans_prefs");
  fs::create_directories(b / "ailleurs/htmlcache");
  fs::create_directories(b / "Local/Steam");
  fs::create_directory_symlink(b / "ailleurs/htmlcache", b / "Local/Steam/htmlcache");

  auto cats = categories_nettoyage_windows(0x040C);
  const auto& old = par_id(cats, "win_old");
  EXPECT_TRUE(old.present);
  EXPECT_FALSE(par_id(cats, "win_dism").present);
  const std::string p = (b / "C/Windows.old").string();
  EXPECT_EQ(old.commandes, (std::vector<std::vector<std::string>>{
                               {"takeown", "/F", p, "/R", "/A", "/D", "O"},
                               {"icacls", p, "/grant", "*S-1-5-32-544:F", "/T", "/C", "/Q"},
                               {"cmd", "/c", "rd", "/s", "/q", p}}));
  EXPECT_EQ(old.volumes, std::vector<fs::path>{b / "C/"});
  EXPECT_EQ(std::get<MesureChemins>(old.reste).chemins, std::vector<fs::path>{b / "C/Windows.old"});
  EXPECT_EQ(std::get<MesureChemins>(old.estimation).chemins, std::vector<fs::path>{b / "C/Windows.old"});
  EXPECT_EQ(old.note, "retour à l'ancienne version impossible ensuite");

  const auto& spotify = par_id(cats, "app_spotify");
  EXPECT_TRUE(spotify.present);
  EXPECT_EQ(spotify.titre, "Spotify — Cache");
  EXPECT_EQ(spotify.note, "titres téléchargés gardés");
  EXPECT_EQ(spotify.emplacements.size(), 3u);
  const auto& steam = par_id(cats, "app_steam");
  EXPECT_FALSE(steam.present);  // its only folder is a link
  EXPECT_EQ(steam.programme, "Steam");
  EXPECT_EQ(steam.titre, "Steam (pages du magasin) — Cache");
  EXPECT_FALSE(par_id(cats, "app_discord").present);

  const auto& chrome = par_id(cats, "google_chrome_cache");
  EXPECT_TRUE(chrome.present);
  EXPECT_EQ(chrome.titre, "Google Chrome — Cache");
  EXPECT_EQ(chrome.programme, "Google Chrome");
  EXPECT_EQ(chrome.processus, std::vector<std::string>{"chrome.exe"});
  EXPECT_EQ(chrome.emplacements.size(), 3u * 8u + 3u);
  std::set<std::string> profils;
  for (auto& c : cibles(chrome, b / "Local/Google/Chrome/User Data")) profils.insert(c.substr(2, c.find('/') - 2));
  EXPECT_EQ(profils, (std::set<std::string>{"Default", "Profile 3", "Guest Profile", "ShaderCache", "GrShaderCache",
                                            "GraphiteDawnCache"}));
  auto cookies = cibles(par_id(cats, "google_chrome_cookies"), b / "Local/Google/Chrome/User Data");
  EXPECT_EQ(cookies.size(), 12u);
  EXPECT_NE(std::find(cookies.begin(), cookies.end(), "F:Default/Network/Cookies"), cookies.end());
  EXPECT_EQ(par_id(cats, "google_chrome_history").titre, "Google Chrome — Historique");
  EXPECT_EQ(par_id(cats, "google_chrome_history").emplacements.size(), 15u);
  EXPECT_FALSE(par_id(cats, "microsoft_edge_cache").present);

  const auto& opera = par_id(cats, "opera_cache");
  EXPECT_TRUE(opera.present);
  EXPECT_EQ(cibles(opera, b / "Roaming/Opera Software/Opera Stable"),
            (std::vector<std::string>{"D:Cache", "D:Code Cache", "D:GPUCache", "D:DawnCache", "D:DawnGraphiteCache",
                                      "D:DawnWebGPUCache", "D:Service Worker/CacheStorage",
                                      "D:Service Worker/ScriptCache"}));
  EXPECT_EQ(par_id(cats, "opera_history").emplacements.size(), 5u);
  EXPECT_FALSE(par_id(cats, "opera_gx_cache").present);
  EXPECT_EQ(par_id(cats, "opera_gx_cache").processus, std::vector<std::string>{"opera.exe"});

  const auto& firefox = par_id(cats, "firefox_cache");
  EXPECT_TRUE(firefox.present);
  EXPECT_EQ(cibles(firefox, b), (std::vector<std::string>{
                                    "D:Local/Mozilla/Firefox/Profiles/abc.default/cache2",
                                    "D:Local/Mozilla/Firefox/Profiles/abc.default/startupCache",
                                    "D:Local/Mozilla/Firefox/Profiles/abc.default/thumbnails",
                                    "D:Roaming/Mozilla/Firefox/Profiles/abc.default/cache2",
                                    "D:Roaming/Mozilla/Firefox/Profiles/abc.default/startupCache",
                                    "D:Roaming/Mozilla/Firefox/Profiles/abc.default/thumbnails"}));
  EXPECT_EQ(cibles(par_id(cats, "firefox_cookies"), b),
            (std::vector<std::string>{"F:Roaming/Mozilla/Firefox/Profiles/abc.default/cookies.sqlite",
                                      "F:Roaming/Mozilla/Firefox/Profiles/abc.default/cookies.sqlite-wal",
                                      "F:Roaming/Mozilla/Firefox/Profiles/abc.default/cookies.sqlite-shm"}));
  EXPECT_EQ(par_id(cats, "firefox_cookies").libelle, "Cookies (vous déconnecte des sites)");
  EXPECT_FALSE(par_id(cats, "librewolf_cache").present);
  EXPECT_FALSE(par_id(cats, "librewolf_cookies").present);

  // With the tool in place, win_dism appears.
  fs::remove_all(b / "Windows/System32/Dism.exe");
  ecrire_fichier(b / "Windows/System32/Dism.exe", "MZ");
  EXPECT_TRUE(par_id(categories_nettoyage_windows(0), "win_dism").present);
  fs::remove_all(b / "C/Windows.old");
  EXPECT_FALSE(par_id(categories_nettoyage_windows(0), "win_old").present);
}

TEST(CategoriesWindows, CommandesDeWinOldEtWinDism) {
  EnvironnementWindows env;
  const fs::path b = env.d.chemin;
  ecrire_fichier(b / "C/Windows.old/Windows/f.dll", std::string(64, 'w'));
  ecrire_fichier(b / "Windows/System32/Dism.exe", "MZ");
  kvt_test::FauxProgrammes faux;
  auto cats = categories_nettoyage_windows(0x0411);
  std::vector<CategorieNettoyage> choisies = {par_id(cats, "win_old"), par_id(cats, "win_dism")};
  GardeNettoyage garde;
  ContexteNettoyage ctx = contexte_systeme();
  ctx.garde = &garde;
  ctx.processus = [] { return EnsembleProcessus{}; };
  ctx.administrateur = [] { return true; };

  std::vector<ResultatNettoyage> analyse;
  executer_nettoyage(ModeNettoyage::Analyse, choisies, [&](const EvenementNettoyage& e) {
    if (auto* r = std::get_if<ResultatNettoyage>(&e)) analyse.push_back(*r);
  }, InviteAdministrateur::Interdite, ctx);
  ASSERT_EQ(analyse.size(), 2u);
  EXPECT_EQ(analyse[0].texte, "À nettoyer");
  EXPECT_EQ(analyse[0].octets, 64u);
  EXPECT_EQ(analyse[1].texte, "Mesuré au nettoyage");
  EXPECT_TRUE(faux.appels().empty());

  std::vector<ResultatNettoyage> nettoyage;
  executer_nettoyage(ModeNettoyage::Nettoyage, choisies, [&](const EvenementNettoyage& e) {
    if (auto* r = std::get_if<ResultatNettoyage>(&e)) nettoyage.push_back(*r);
  }, InviteAdministrateur::Permise, ctx);
  const std::string p = (b / "C/Windows.old").string();
  EXPECT_EQ(faux.appels(), (std::vector<std::string>{"takeown|/F|" + p + "|/R|/A|/D|Y",
                                                     "icacls|" + p + "|/grant|*S-1-5-32-544:F|/T|/C|/Q",
                                                     "cmd|/c|rd|/s|/q|" + p,
                                                     "Dism.exe|/Online|/Cleanup-Image|/StartComponentCleanup"}));
  ASSERT_EQ(nettoyage.size(), 2u);
  // The fake rd removes nothing: Windows.old remains.
  EXPECT_EQ(nettoyage[0].texte, "Terminé avec avertissements");
  EXPECT_EQ(nettoyage[1].texte, "Nettoyé");
}

TEST(CategoriesWindows, OutilsDeNoms) {
  struct CasCle {
    std::string nom, cle;
  };
  for (auto& c : std::vector<CasCle>{{"Opera GX", "opera_gx"}, {"Google Chrome", "google_chrome"},
                                     {"Zen", "zen"}, {"Éclair 2.0", "éclair_2_0"}})
    EXPECT_EQ(cle_navigateur(c.nom), c.cle);
  struct CasLangue {
    std::uint16_t langue;
    std::string lettre;
  };
  for (auto& c : std::vector<CasLangue>{{0x0407, "J"}, {0x0413, "J"}, {0x040A, "S"}, {0x0C0A, "S"}, {0x0410, "S"},
                                        {0x0416, "S"}, {0x040C, "O"}, {0x080C, "O"}, {0x0409, "Y"}, {0x0411, "Y"}})
    EXPECT_EQ(lettre_oui(c.langue), c.lettre) << c.langue;
  EXPECT_EQ(joindre_chemin_env(fs::path("/b"), "a\\\\b/c/"), fs::path("/b/a/b/c"));
  EXPECT_FALSE(joindre_chemin_env(std::nullopt, "a"));
  EXPECT_EQ(chemins_caches_application({std::nullopt, fs::path("/x")}).size(), 7u);
}
