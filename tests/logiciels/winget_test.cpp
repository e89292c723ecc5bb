/*
 * Tests finding winget, checking its version and making it usable. activer_winget first tries
 * winget's version. If that fails it runs a PowerShell script to register winget, retrying the
 * version test with a pause between tries, then a second script that installs it, with more tries.
 * Fake winget and PowerShell read canned outputs and failure counts and log their calls and
 * scripts. Each step's text goes to one callback and each pause to another. The tests also pin how
 * the failure message is built from the script's ERREUR lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "logiciels/winget.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const std::string fin_message =
    ". Vérifier la connexion Internet, ou installer « Programme d'installation d'application » depuis le Microsoft "
    "Store, puis réessayer.";
const std::string texte_1 = "Activation de winget (Programme d'installation d'application)…";
const std::string texte_2 = "Téléchargement et installation de winget (Microsoft), une à trois minutes…";

// Fake programs on PATH and a folder of canned outputs for them.
struct Banc {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::VariableTemporaire local{"LOCALAPPDATA", std::nullopt};
  std::vector<std::string> textes;
  // Counts calls of the pause callback, so waiting is observed without real delays.
  int pauses = 0;

  void ecrire(const std::string& rel, const std::string& contenu) { kvt_test::ecrire_fichier(sorties / rel, contenu); }
  // Gives nullopt on success and the error text otherwise, so tests compare one optional.
  std::optional<std::string> activer() {
    auto r = activer_winget([this](const std::string& t) { textes.push_back(t); }, [this] { ++pauses; });
    if (r) return std::nullopt;
    return r.texte_erreur();
  }
  std::size_t appels_de(const std::string& debut) const {
    std::size_t n = 0;
    for (const auto& a : faux.appels()) n += a.rfind(debut, 0) == 0;
    return n;
  }
  // The fake PowerShell appends each script it is given to this log.
  std::string scripts() const { return kvt_test::lire_fichier(sorties / "powershell_scripts.log"); }
};

}  // namespace

TEST(Winget, Emplacement) {
  kvt_test::DossierTemporaire d;
  fs::create_directories(d / "a/winget.exe");  // a folder of that name does not count
  kvt_test::ecrire_fichier(d / "b c/winget.exe", "");
  kvt_test::ecrire_fichier(d / "local/Microsoft/WindowsApps/winget.exe", "");
  std::string a = (d / "a").string(), b = (d / "b c").string(), local = (d / "local").string();
  std::string vide = (d / "vide").string();
  const std::string sep(1, kvt_test::separateur_path);
  struct Cas {
    std::optional<std::string> path, localappdata;
    std::optional<fs::path> attendu;
  };
  // PATH entries are tried in order; a folder named winget.exe is skipped, quotes around an entry
  // are dropped, and empty entries are ignored. Then the WindowsApps folder under LOCALAPPDATA is
  // tried; if neither has the file, the result is empty.
  const Cas cas[] = {
      {a + sep + b, std::nullopt, d / "b c/winget.exe"},
      {"\"" + b + "\"" + sep + a, std::nullopt, d / "b c/winget.exe"},
      {a, local, d / "local/Microsoft/WindowsApps/winget.exe"},
      {std::nullopt, local, d / "local/Microsoft/WindowsApps/winget.exe"},
      {a + sep + sep + vide, vide, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cas) {
    kvt_test::VariableTemporaire p("PATH", c.path);
    kvt_test::VariableTemporaire l("LOCALAPPDATA", c.localappdata);
    EXPECT_EQ(chemin_winget(), c.attendu) << c.path.value_or("-") << " " << c.localappdata.value_or("-");
  }
}

TEST(Winget, TestDeVersion) {
  struct Cas {
    std::optional<std::string> sortie;
    std::string code;
    bool attendu;
  };
  // Usable only with exit code 0 and output that is a v-prefixed version after trimming; no
  // output, blank output, a bare number or a non-zero code all count as unusable.
  const Cas cas[] = {
      {"v1.9.25200\n", "0", true},    {"  v1.7.10861\r\n", "0", true}, {"1.7.10861\n", "0", false},
      {"", "0", false},               {" \n ", "0", false},            {"v1.9.25200\n", "1", false},
      {std::nullopt, "0", false},
  };
  for (const auto& c : cas) {
    Banc banc;
    if (c.sortie) banc.ecrire("winget_version.txt", *c.sortie);
    banc.ecrire("winget_version.code", c.code);
    EXPECT_EQ(winget_disponible(), c.attendu) << c.sortie.value_or("(absent)");
    // Each check runs exactly one version call.
    EXPECT_EQ(banc.faux.appels(), std::vector<std::string>{"winget.exe|--version"});
  }
  // No winget anywhere: not usable, nothing run.
  kvt_test::VariableTemporaire p("PATH", std::nullopt);
  kvt_test::VariableTemporaire l("LOCALAPPDATA", std::nullopt);
  EXPECT_FALSE(winget_disponible());
}

TEST(Winget, TestDeVersionRetenuJusquALaLiberation) {
  Banc banc;
  banc.ecrire("winget_version.txt", "v1.9.25200\n");
  // Holds winget.exe at its start: while held the call is not yet logged, and the check waits for
  // it.
  kvt_test::ProgrammeRetenu retenu("winget.exe");
  bool disponible = false;
  std::thread fil([&] { disponible = winget_disponible(); });
  EXPECT_TRUE(retenu.attendre_appel(std::chrono::seconds(kvt_test::delai_genereux)));
  EXPECT_TRUE(banc.faux.appels().empty());
  retenu.liberer();
  fil.join();
  EXPECT_TRUE(disponible);
  EXPECT_TRUE(winget_disponible());
  // The answer is not cached: a second check runs winget again.
  EXPECT_EQ(banc.faux.appels(), (std::vector<std::string>{"winget.exe|--version", "winget.exe|--version"}));
}

TEST(Winget, DejaUtilisable) {
  Banc banc;
  banc.ecrire("winget_version.txt", "v1.9.25200\n");
  EXPECT_EQ(banc.activer(), std::nullopt);
  EXPECT_TRUE(banc.textes.empty());
  EXPECT_EQ(banc.faux.appels(), std::vector<std::string>{"winget.exe|--version"});
}

TEST(Winget, UtilisableAuTroisiemeTestApresLEnregistrement) {
  Banc banc;
  banc.ecrire("winget_version.txt", "v1.9.25200\n");
  // The fake fails this many version tests, then passes.
  banc.ecrire("winget_version_echecs", "3\n");  // the first test, then two tests after the script
  EXPECT_EQ(banc.activer(), std::nullopt);
  EXPECT_EQ(banc.textes, std::vector<std::string>{texte_1});
  // Four version tests, the fourth passing, with a pause only between tests after the script: 2
  // pauses, and only the register script runs.
  EXPECT_EQ(banc.pauses, 2);
  EXPECT_EQ(banc.appels_de("winget.exe|--version"), 4u);
  EXPECT_EQ(banc.appels_de("powershell|"), 1u);
  EXPECT_NE(banc.scripts().find(
                "Add-AppxPackage -RegisterByFamilyName -MainPackage Microsoft.DesktopAppInstaller_8wekyb3d8bbwe"),
            std::string::npos);
}

TEST(Winget, UtilisableApresLInstallation) {
  Banc banc;
  banc.ecrire("powershell/Repair-WinGetPackageManager.sortie", "REPARE\n");
  // The installation makes winget answer its version test.
  banc.ecrire("powershell/Repair-WinGetPackageManager.fichiers/winget_version.txt", "v1.9.25200\n");
  EXPECT_EQ(banc.activer(), std::nullopt);
  EXPECT_EQ(banc.textes, (std::vector<std::string>{texte_1, texte_2}));
  // Both phases pause between tests but not after the last one: 13 tests here with 10 pauses, 43
  // with 40 when winget never comes.
  EXPECT_EQ(banc.pauses, 10);
  EXPECT_EQ(banc.appels_de("winget.exe|--version"), 13u);
  std::string scripts = banc.scripts();
  for (const char* ligne :
       {"[Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor "
        "[Net.SecurityProtocolType]::Tls12",
        "Install-PackageProvider -Name NuGet -MinimumVersion 2.8.5.201 -Force -Scope AllUsers | Out-Null",
        "Install-Module -Name Microsoft.WinGet.Client -Repository PSGallery -Force -Scope AllUsers -AllowClobber | "
        "Out-Null",
        "Import-Module Microsoft.WinGet.Client",
        "Repair-WinGetPackageManager -AllUsers -Force -Latest -ErrorAction Stop | Out-Null", "Write-Output 'REPARE'",
        "Write-Output ('ERREUR ' + $_.Exception.Message)"})
    EXPECT_NE(scripts.find(ligne), std::string::npos) << ligne;
}

TEST(Winget, JamaisUtilisable) {
  Banc banc;
  // The message comes from the first line starting "ERREUR ". One such prefix and the spaces
  // around the rest are removed, leaving "Accès refusé.".
  banc.ecrire("powershell/Repair-WinGetPackageManager.sortie", "Préparation\r\nERREUR ERREUR Accès refusé. \r\nERREUR autre\r\n");
  EXPECT_EQ(banc.activer(), "Installation automatique de winget impossible (Accès refusé.)" + fin_message);
  EXPECT_EQ(banc.textes, (std::vector<std::string>{texte_1, texte_2}));
  EXPECT_EQ(banc.pauses, 40);
  EXPECT_EQ(banc.appels_de("winget.exe|--version"), 43u);
  EXPECT_EQ(banc.appels_de("powershell|"), 2u);
}

// SystemRoot and PATH point at an empty folder, so PowerShell is found nowhere: the error kind is
// ProgrammeIntrouvable, and no pause happens.
TEST(Winget, SansPowerShellEchecImmediat) {
  // Neither winget nor PowerShell anywhere: no script can run, so no test waits for winget.
  kvt_test::DossierTemporaire vide;
  kvt_test::VariableTemporaire path("PATH", vide.chemin.string());
  kvt_test::VariableTemporaire racine("SystemRoot", vide.chemin.string());
  kvt_test::VariableTemporaire local("LOCALAPPDATA", std::nullopt);
  std::vector<std::string> textes;
  int pauses = 0;
  auto r = activer_winget([&](const std::string& t) { textes.push_back(t); }, [&] { ++pauses; });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.genre_erreur(), GenreErreur::ProgrammeIntrouvable);
  EXPECT_EQ(r.texte_erreur(), "Installation automatique de winget impossible (PowerShell introuvable)" + fin_message);
  EXPECT_EQ(pauses, 0);
  EXPECT_EQ(textes, std::vector<std::string>{texte_1});
}

TEST(Winget, MessageDEchec) {
  std::string long300;
  for (int i = 0; i < 300; ++i) long300 += (i % 2) ? "é" : "a";
  std::string debut160;
  for (int i = 0; i < 160; ++i) debut160 += (i % 2) ? "é" : "a";
  struct Cas {
    std::string sortie, detail;
  };
  // Only a line beginning exactly with "ERREUR " counts, so "ERREURx", an indented one and a bare
  // "ERREUR" do not. A blank message gives "()", and \r is dropped. The detail is cut to 160
  // characters, with é counted as one, so 300 alternating characters keep their first 160.
  const Cas cas[] = {
      {"ERREUR ERREUR Accès refusé.", " (Accès refusé.)"},
      {"ERREUR " + long300 + "\n", " (" + debut160 + ")"},
      {"", ""},
      {"REPARE\n", ""},
      {"ERREURx\n  ERREUR pas en tête\nERREUR\n", ""},
      {"rien\nERREUR  \t\nERREUR seconde", " ()"},
      {"ERREUR première\r\nERREUR seconde", " (première)"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(message_echec_winget(c.sortie), "Installation automatique de winget impossible" + c.detail + fin_message)
        << c.sortie;
}
