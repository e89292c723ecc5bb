/*
 * Tests the browser table and two helpers built on it. navigateurs_connus must list the browsers
 * in a fixed order with fixed password pages and flags. trouver_programme must pick a browser's
 * executable from roots read from environment variables. dossier_navigateur must join a profile
 * path with a browser's data root.
 */
#include <gtest/gtest.h>

#include "elements/navigateurs.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::VariableTemporaire;

TEST(Navigateurs, Table) {
  struct Ligne {
    const char* cle;
    const char* page;
    bool local;
    bool chromium;
  };
  // Rows are compared by index, so the table's order is part of what is checked, not just its
  // contents.
  const std::vector<Ligne> attendues{
      {"chrome", "chrome://password-manager/settings", true, true},
      {"edge", "edge://wallet/settings", true, true},
      {"brave", "brave://password-manager/settings", true, true},
      {"vivaldi", "vivaldi://settings/passwords", true, true},
      {"chromium", "chrome://password-manager/settings", true, true},
      {"opera", "opera://settings/passwords", false, true},
      {"operagx", "opera://settings/passwords", false, true},
      {"firefox", "", false, false},
      {"librewolf", "", false, false},
      {"waterfox", "", false, false},
      {"zen", "", false, false},
      {"floorp", "", false, false},
  };
  auto table = navigateurs_connus();
  ASSERT_EQ(table.size(), attendues.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].cle, attendues[i].cle);
    EXPECT_EQ(table[i].page_mots_de_passe, attendues[i].page) << table[i].cle;
    EXPECT_EQ(table[i].local, attendues[i].local) << table[i].cle;
    EXPECT_EQ(table[i].chromium, attendues[i].chromium) << table[i].cle;
    // Only the Chromium entries carry program paths, so trouver_programme has nothing to search
    // for the Firefox family.
    EXPECT_EQ(table[i].chemins_programme.empty(), !attendues[i].chromium) << table[i].cle;
  }
  // The root is a backslash-separated relative path. An unknown key gives nullptr rather than an
  // error.
  EXPECT_EQ(navigateur_par_cle("operagx")->racine_profil, "Opera Software\\Opera GX Stable");
  EXPECT_EQ(navigateur_par_cle("safari"), nullptr);
}

TEST(Navigateurs, TrouverProgramme) {
  DossierTemporaire t;
  const fs::path pf = t / "pf", pf86 = t / "pf86", local = t / "local";
  ecrire_fichier(pf86 / "Google/Chrome/Application/chrome.exe", "MZ");
  fs::create_directories(pf / "Google/Chrome/Application/chrome.exe");  // a folder of that name is no program
  ecrire_fichier(local / "Programs/Opera/opera.exe", "MZ");
  ecrire_fichier(pf / "Microsoft/Edge/Application/msedge.exe", "MZ");
  ecrire_fichier(local / "Microsoft/Edge/Application/msedge.exe", "MZ");

  struct Cas {
    const char* cle;
    std::optional<std::string> program_files;
    std::optional<fs::path> attendu;
  };
  // chrome: ProgramFiles holds only a folder named chrome.exe, so the search moves on to
  // ProgramFiles(x86). edge: the ProgramFiles copy wins over the LOCALAPPDATA one. With
  // ProgramFiles empty, the LOCALAPPDATA copy is found. opera: it is found only under
  // LOCALAPPDATA.
  const std::vector<Cas> cas{
      {"chrome", pf.string(), pf86 / "Google/Chrome/Application/chrome.exe"},
      {"edge", pf.string(), pf / "Microsoft/Edge/Application/msedge.exe"},
      {"edge", std::string(), local / "Microsoft/Edge/Application/msedge.exe"},  // empty variable skipped
      {"opera", pf.string(), local / "Programs/Opera/opera.exe"},
      {"brave", pf.string(), std::nullopt},
      {"firefox", pf.string(), std::nullopt},
  };
  // These two variables hold for every case; only ProgramFiles changes per case.
  VariableTemporaire v86("ProgramFiles(x86)", pf86.string());
  VariableTemporaire vl("LOCALAPPDATA", local.string());
  for (const auto& c : cas) {
    // Set anew in each iteration, so each case sees only its own ProgramFiles value.
    VariableTemporaire v("ProgramFiles", c.program_files);
    EXPECT_EQ(trouver_programme(*navigateur_par_cle(c.cle)), c.attendu) << c.cle;
  }
  // An empty list of candidates yields nullopt rather than failing.
  EXPECT_EQ(trouver_programme(std::vector<std::string>{}), std::nullopt);
}

TEST(Navigateurs, DossierNavigateur) {
  // Opera's data lies under AppData/Roaming and Chrome's under AppData/Local, each appended to the
  // given profile path.
  EXPECT_EQ(dossier_navigateur("/p/bob", *navigateur_par_cle("opera")),
            fs::path("/p/bob/AppData/Roaming/Opera Software/Opera Stable"));
  EXPECT_EQ(dossier_navigateur("/p/bob", *navigateur_par_cle("chrome")),
            fs::path("/p/bob/AppData/Local/Google/Chrome/User Data"));
}
