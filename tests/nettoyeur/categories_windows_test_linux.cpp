// The Windows categories with links and fake system tools, checked on Linux.
#include "nettoyeur/categories_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "nettoyeur/categories_windows_cas.h"
#include "nettoyeur/moteur.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::VariableTemporaire;

using kvt_test::cibles;
using kvt_test::EnvironnementWindows;
using kvt_test::par_id;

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
