/*
 * Tests the Linux side of restoring browser and mail profiles: `racine_profil_linux` picks the
 * profile root under the home from the folders and programs that exist, and `reparer_profiles_ini`
 * rewrites a `profiles.ini` copied from Windows. The helpers `reecrire_section_profiles_ini` and
 * `dernier_composant` are also tested directly. Each test builds temporary home, system and
 * program folders and points PATH at them alone, so the test machine's own installs never sway the
 * result.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "vers_linux/profils_linux.h"

namespace {

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;
using kvt_test::VariableTemporaire;

// Each case lists the folders to create under the home and the system root, and the programs to
// put on PATH. For example, "librewolf sans test Snap" shows that a Snap folder is ignored for
// librewolf, and "librewolf Flatpak et natif" shows that a librewolf program on PATH wins over its
// Flatpak folder.
TEST(RacineProfilLinux, NatifSnapFlatpakSelonCeQuiExiste) {
  struct Cas {
    const char* nom;
    std::string cle;
    std::vector<std::string> dossiers_maison;
    std::vector<std::string> dossiers_systeme;
    std::vector<std::string> programmes;  // files on PATH
    std::string attendu;                  // under the home
  };
  const std::vector<Cas> cas{
      {"firefox sans rien", "firefox", {}, {}, {}, ".mozilla/firefox"},
      {"firefox XDG seul", "firefox", {".config/mozilla/firefox"}, {}, {}, ".config/mozilla/firefox"},
      {"firefox XDG et classique", "firefox", {".config/mozilla/firefox", ".mozilla/firefox"}, {}, {},
       ".mozilla/firefox"},
      {"firefox Snap avant Flatpak", "firefox", {"snap/firefox", ".var/app/org.mozilla.firefox"}, {}, {},
       "snap/firefox/common/.mozilla/firefox"},
      {"firefox Snap du système", "firefox", {}, {"snap/bin/firefox"}, {}, "snap/firefox/common/.mozilla/firefox"},
      {"thunderbird Snap", "thunderbird", {"snap/thunderbird"}, {}, {}, "snap/thunderbird/common/.thunderbird"},
      {"thunderbird Flatpak", "thunderbird", {".var/app/org.mozilla.Thunderbird"}, {}, {},
       ".var/app/org.mozilla.Thunderbird/.thunderbird"},
      {"librewolf sans test Snap", "librewolf", {"snap/librewolf"}, {}, {}, ".librewolf"},
      {"librewolf Flatpak", "librewolf", {".var/app/io.gitlab.librewolf-community"}, {}, {},
       ".var/app/io.gitlab.librewolf-community/.librewolf"},
      {"librewolf Flatpak et natif", "librewolf", {".var/app/io.gitlab.librewolf-community"}, {}, {"librewolf"},
       ".librewolf"},
      {"zen Flatpak du système", "zen", {}, {"var/lib/flatpak/app/app.zen_browser.zen"}, {},
       ".var/app/app.zen_browser.zen/.zen"},
      {"waterfox natif", "waterfox", {}, {}, {"waterfox"}, ".waterfox"},
      {"clé inconnue", "palemoon", {".var/app/palemoon", "snap/palemoon"}, {}, {}, ".palemoon"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // New folders for every case, so no case sees the folders of an earlier one.
    DossierTemporaire maison, systeme, bin;
    for (const auto& d : c.dossiers_maison) fs::create_directories(maison / d);
    for (const auto& d : c.dossiers_systeme) {
      // /snap/bin entries are links to the snap program: a dangling one still counts.
      if (d.starts_with("snap/bin/")) {
        fs::create_directories(systeme / "snap/bin");
        fs::create_symlink("/usr/bin/snap-absent", systeme / d);
      } else {
        fs::create_directories(systeme / d);
      }
    }
    for (const auto& p : c.programmes) ecrire_fichier(bin / p, "#!/bin/sh\n");
    // PATH holds only the case's program folder, so a real browser installed on this machine
    // cannot change the chosen root.
    VariableTemporaire path("PATH", bin.chemin.string());
    EXPECT_EQ(racine_profil_linux(maison.chemin, c.cle, systeme.chemin), maison.chemin / c.attendu);
  }
}

// A plain file at a Snap or Flatpak path does not count as that install, and the native root is
// chosen.
TEST(RacineProfilLinux, UnFichierNePassePasPourUnDossier) {
  DossierTemporaire maison, systeme, bin;
  ecrire_fichier(maison / ".var/app/one.ablaze.floorp", "x");
  ecrire_fichier(maison / "snap/firefox", "x");
  VariableTemporaire path("PATH", bin.chemin.string());
  EXPECT_EQ(racine_profil_linux(maison.chemin, "floorp", systeme.chemin), maison.chemin / ".floorp");
  EXPECT_EQ(racine_profil_linux(maison.chemin, "firefox", systeme.chemin), maison.chemin / ".mozilla/firefox");
}

// First case traced: the Install section's Default names abcd.default-release. Default=1 therefore
// moves from Profile1 to Profile0, IsRelative=0 becomes 1, CRLF becomes LF and the Install section
// is dropped. Absolute Windows, UNC and Unix paths keep only their last component under Profiles/,
// and in [General] that component stands alone. "IsRelative = x" comes out as IsRelative=1, and a
// final newline is added.
TEST(ReparerProfilesIni, ReecritLesSections) {
  struct Cas {
    const char* nom;
    std::string entree;
    std::string attendu;
  };
  const std::vector<Cas> cas{
      {"défaut de l'installation Windows repris",
       "[Install308046B0AF4A39CB]\r\nDefault=Profiles/abcd.default-release\r\nLocked=1\r\n\r\n"
       "[Profile1]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/wxyz.default\r\nDefault=1\r\n\r\n"
       "[Profile0]\r\nName=default-release\r\nIsRelative=0\r\nPath=Profiles/abcd.default-release\r\n\r\n"
       "[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n",
       "[Profile1]\nName=default\nIsRelative=1\nPath=Profiles/wxyz.default\n\n"
       "[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/abcd.default-release\nDefault=1\n\n"
       "[General]\nStartWithLastProfile=1\nVersion=2\n"},
      {"section Install après les profils, chemin Windows absolu",
       "[Profile0]\nPath=C:\\Users\\Client\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\abcd.default\n"
       "Default=1\n[Profile1]\nPath=Profiles\\efgh.autre\n[Install4F96D1932A9F858E]\nDefault=Profiles/efgh.autre\n",
       "[Profile0]\nPath=Profiles/abcd.default\n[Profile1]\nPath=Profiles/efgh.autre\nDefault=1\n"},
      {"sans section Install les Default= restent",
       "[Profile0]\nName = default\nIsRelative=0\nPath=C:\\dossier\\profil\\\nDefault=1\n"
       "[General]\nPath=D:\\Autre\\profil\\\\\n",
       "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/profil\nDefault=1\n[General]\nPath=profil\n"},
      {"lignes libres et lignes avant la première section",
       "; note\n\n  [Profile0]  \n  Path =  \nlibre sans egal\n\t\nIsRelative = x",
       "; note\n\n[Profile0]\nPath=\nlibre sans egal\n\t\nIsRelative=1\n"},
      {"chemins UNC et Unix",
       "[Profile0]\nPath=\\\\serveur\\partage\\p1\n[Profile1]\nPath=/home/x/p2\n",
       "[Profile0]\nPath=Profiles/p1\n[Profile1]\nPath=Profiles/p2\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemporaire racine;
    ecrire_fichier(racine / "profiles.ini", c.entree);
    // True on every case here, since each rewrite completes.
    EXPECT_TRUE(reparer_profiles_ini(racine.chemin));
    EXPECT_EQ(lire_fichier(racine / "profiles.ini"), c.attendu);
  }
}

TEST(ReparerProfilesIni, SupprimeInstallsEtCompatibiliteMemeSansProfilesIni) {
  for (bool avec_ini : {true, false}) {
    SCOPED_TRACE(avec_ini);
    DossierTemporaire racine;
    ecrire_fichier(racine / "installs.ini", "[308046B0AF4A39CB]\nDefault=Profiles/a\n");
    ecrire_fichier(racine / "Profiles/a/compatibility.ini", "[Compatibility]\n");
    ecrire_fichier(racine / "Profiles/b/compatibility.ini", "[Compatibility]\n");
    ecrire_fichier(racine / "Profiles/b/prefs.js", "user_pref();\n");
    if (avec_ini) ecrire_fichier(racine / "profiles.ini", "[Profile0]\nPath=Profiles/a\n");
    EXPECT_EQ(reparer_profiles_ini(racine.chemin), avec_ini);
    EXPECT_FALSE(fs::exists(racine / "installs.ini"));
    EXPECT_FALSE(fs::exists(racine / "Profiles/a/compatibility.ini"));
    EXPECT_FALSE(fs::exists(racine / "Profiles/b/compatibility.ini"));
    EXPECT_TRUE(fs::exists(racine / "Profiles/b/prefs.js"));
    EXPECT_EQ(fs::exists(racine / "profiles.ini"), avec_ini);
  }
}

// A folder named profiles.ini is not rewritten and gives false.
TEST(ReparerProfilesIni, FauxQuandProfilesIniNEstPasUnFichier) {
  DossierTemporaire racine;
  fs::create_directories(racine / "profiles.ini");
  EXPECT_FALSE(reparer_profiles_ini(racine.chemin));
}

// A rewrite that cannot be written whole (here the file size limit, as a full disk would) leaves the copied
// "profiles.ini" as it was, never a part of the new one.
TEST(ReparerProfilesIni, EcritureInterrompueLaisseLeFichierCopie) {
  DossierTemporaire racine;
  const std::string copie =
      "[Install308046B0AF4A39CB]\r\nDefault=Profiles/abcd.default-release\r\n\r\n"
      "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\nPath=Profiles/abcd.default-release\r\n\r\n"
      "[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n";
  ecrire_fichier(racine / "profiles.ini", copie);

  // With SIGXFSZ ignored, going past the size limit makes the write fail instead of killing the
  // test process.
  auto ancien_signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit avant{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &avant), 0);
  rlimit bas = avant;
  // 20 bytes is shorter than the rewritten text, so the write stops partway through.
  bas.rlim_cur = 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &bas), 0);
  const bool repare = reparer_profiles_ini(racine.chemin);
  // The limit and signal handler are put back before the checks, so later writes by the process
  // are not cut at 20 bytes.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &avant), 0);
  std::signal(SIGXFSZ, ancien_signal);

  EXPECT_FALSE(repare);
  EXPECT_EQ(lire_fichier(racine / "profiles.ini"), copie);
  // Only profiles.ini may remain, so no temporary or partial file is left beside it.
  std::vector<std::string> noms;
  for (const auto& e : fs::directory_iterator(racine.chemin)) noms.push_back(e.path().filename().string());
  EXPECT_EQ(noms, std::vector<std::string>{"profiles.ini"});
}

// The highest resident memory of this process since the last reset, and that reset (VmHWM, clear_refs).
std::uint64_t pic_memoire() {
  // VmHWM is given in kB, so the value is multiplied by 1024 to get bytes. Without that line the
  // result is 0.
  std::ifstream statut("/proc/self/status");
  std::string ligne;
  while (std::getline(statut, ligne))
    if (ligne.starts_with("VmHWM:")) return std::stoull(ligne.substr(6)) * 1024;
  return 0;
}

bool remettre_pic_memoire() {
  std::ofstream refs("/proc/self/clear_refs");
  // Writing "5" to clear_refs resets the peak resident size that VmHWM reports.
  refs << "5";
  return static_cast<bool>(refs.flush());
}

// A "profiles.ini" that no browser writes (a damaged key's file of millions of empty lines) is left as
// copied: never held in memory many times over, line by line.
TEST(ReparerProfilesIni, FichierDemesureLaisseCommeCopie) {
  DossierTemporaire racine;
  // 16 MiB of newlines, which is 16,777,216 empty lines.
  const std::string contenu(16u << 20, '\n');
  ecrire_fichier(racine / "profiles.ini", contenu);
  ASSERT_TRUE(remettre_pic_memoire());
  const std::uint64_t avant = pic_memoire();
  EXPECT_FALSE(reparer_profiles_ini(racine.chemin));
  // The peak may grow by under 256 MiB, which is sixteen times the file size.
  EXPECT_LT(pic_memoire() - avant, std::uint64_t{256} << 20);
  // The unchanged size shows the file was left as copied.
  EXPECT_EQ(fs::file_size(racine / "profiles.ini"), contenu.size());
}

// Default=0 is dropped, and Default=1 goes after the last non-empty line ("Name=x"), before the
// trailing "" and " ". The section vector is left empty. The Install section that follows adds
// nothing, so the output stays at 7 lines.
TEST(ReecrireSectionProfilesIni, DefautInsereApresLaDerniereLigneNonVide) {
  std::vector<std::string> sortie{"avant"};
  std::vector<std::string> section{"[Profile3]", "Path=Profiles/x", "Default=0", "Name=x", "", " "};
  reecrire_section_profiles_ini(std::string("x"), "Profile3", section, sortie);
  EXPECT_EQ(sortie, (std::vector<std::string>{"avant", "[Profile3]", "Path=Profiles/x", "Name=x", "Default=1", "",
                                                 " "}));
  EXPECT_TRUE(section.empty());

  std::vector<std::string> install{"[InstallABC]", "Default=Profiles/x"};
  reecrire_section_profiles_ini(std::string("x"), "InstallABC", install, sortie);
  EXPECT_EQ(sortie.size(), 7u);
}

// Both '/' and '\\' count as separators and trailing separators are skipped. A string made only of
// separators, or an empty string, gives "".
TEST(DernierComposant, DernierNomDUnChemin) {
  struct Cas {
    std::string chemin;
    std::string attendu;
  };
  const std::vector<Cas> cas{
      {"C:\\dossier\\profil\\", "profil"}, {"profil", "profil"},   {"\\\\\\", ""},
      {"Profiles/abcd.default", "abcd.default"}, {"a/b\\c//", "c"}, {"", ""},
  };
  for (const auto& c : cas) EXPECT_EQ(dernier_composant(c.chemin), c.attendu) << c.chemin;
}

}  // namespace
