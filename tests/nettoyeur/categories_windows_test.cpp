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
