// The Linux-readiness page opened in a real browser: it renders with its style sheet, and a program name
// holding markup stays text. Needs chromium (installed by outils/installer-dependances.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "audit/audit.h"
#include "commun/commandes.h"
#include "rapports/audit_html.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// If this ran in the browser it would rename the page and empty its body, and the DOM checks would
// see both.
const std::string PIEGE = "<script>document.title='PIRATE';document.body.innerHTML=''</script>";

// Walks each PATH entry, including the one after the last colon, and returns the first chromium or
// chromium-browser file. Empty entries are skipped because the candidate then has no parent
// folder, and lookup errors count as absent.
std::optional<fs::path> trouver_chromium() {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  const std::string dossiers = path;
  std::size_t debut = 0;
  while (debut <= dossiers.size()) {
    auto fin = dossiers.find(':', debut);
    if (fin == std::string::npos) fin = dossiers.size();
    for (const char* nom : {"chromium", "chromium-browser"}) {
      const fs::path candidat = fs::path(dossiers.substr(debut, fin - debut)) / nom;
      std::error_code e;
      if (!candidat.parent_path().empty() && fs::is_regular_file(candidat, e)) return candidat;
    }
    debut = fin + 1;
  }
  return std::nullopt;
}

// A blocking verdict with one blocking finding and one warning finding, plus three programs: a
// known one, one named with the script payload and one with an ampersand.
Audit audit_de_demonstration() {
  Audit a;
  a.verdict = "block";
  a.inventaire.fabricant = "Dell Inc.";
  a.inventaire.modele = "Latitude 5490";
  a.inventaire.portable = true;
  a.inventaire.os_nom = "Microsoft Windows 10 Professionnel";
  a.inventaire.os_arch = "64 bits";
  a.inventaire.cpu = "Intel(R) Core(TM) i5-8350U CPU @ 1.70GHz";
  a.inventaire.coeurs = 4;
  // 8 shifted left by 30 bits is 8 GiB.
  a.inventaire.ram = 8ull << 30;
  a.inventaire.gpus = {{"Intel(R) UHD Graphics 620", "Intel Corporation", "8086", false}};
  a.inventaire.reseau = {{"Intel(R) Dual Band Wireless-AC 8265", "Intel Corporation", "8086", true}};
  a.inventaire.firmware = "UEFI";
  a.inventaire.schema = "GPT";
  a.constats = {{"storage.bitlocker", "block", "Disque chiffré par BitLocker",
                 "Le disque système est chiffré.", "Suspendre BitLocker et noter la clé de récupération.", "C:"},
                {"firmware.faststartup", "warn", "Démarrage rapide actif", "Windows garde le disque verrouillé.",
                 "Désactiver le démarrage rapide.", ""}};
  a.distributions = {{"Linux Mint", "Proche de Windows, simple au quotidien."},
                     {"Ubuntu", "Large choix de logiciels."}};
  a.logiciels = {{"Mozilla Firefox", "same", {{"natif", "firefox", "Firefox"}}, ""},
                 {PIEGE, "unknown", {}, ""},
                 {"Logiciel & Cie", "none", {}, "Aucun équivalent connu."}};
  return a;
}

// Number of pixels of exactly this colour.
std::size_t pixels_de_couleur(const unsigned char* rgba, int largeur, int hauteur, unsigned couleur) {
  std::size_t n = 0;
  // Compares red, green and blue only, with alpha ignored: 0x102030 means 0x10, 0x20, 0x30. The
  // pixel count is computed in long so large pictures do not overflow int.
  for (long i = 0; i < static_cast<long>(largeur) * hauteur; ++i) {
    const unsigned char* p = rgba + 4 * i;
    if (p[0] == ((couleur >> 16) & 0xff) && p[1] == ((couleur >> 8) & 0xff) && p[2] == (couleur & 0xff)) ++n;
  }
  return n;
}

}  // namespace

// Writes the audit page to the build folder and has chromium open it twice: once as a picture
// checked for its colours, and once as a DOM dump checked for escaped text. The test is skipped
// when chromium is missing.
TEST(RenduChromium, PageAuditAfficheeSansBalisesDesDonnees) {
  const auto chromium = trouver_chromium();
  if (!chromium) GTEST_SKIP() << "chromium absent : rendu non vérifié (outils/installer-dependances.sh l'installe)";

  // Kept in the build folder as test artefacts.
  const fs::path artefacts = kvt_test::executable().parent_path() / "artefacts" / "rapports";
  fs::create_directories(artefacts);
  const fs::path page = artefacts / "audit-linux.html";
  const fs::path capture = artefacts / "audit-linux.png";
  // Removed first so a picture from an earlier run cannot satisfy the checks.
  fs::remove(capture);

  // The computer name carries markup too; the generated HTML is checked before any browser runs.
  const std::string html = audit_html(audit_de_demonstration(), "PC-<b>ATELIER</b>", "2026-12-13");
  ASSERT_EQ(html.find("<script"), std::string::npos);
  ASSERT_NE(html.find("&lt;script&gt;document.title="), std::string::npos);
  kvt_test::ecrire_fichier(page, html);

  // Each launch gets a fresh temporary profile, flags that turn off background networking and
  // updates, and a 120-second limit, plus either the screenshot flag or the DOM dump flag.
  auto lancer = [&](const std::string& sortie) {
    kvt_test::DossierTemporaire profil;
    std::vector<std::string> commande = {chromium->string(),
                                         "--headless",
                                         "--no-sandbox",
                                         "--disable-gpu",
                                         "--disable-quic",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + profil.chemin.string(),
                                         "--window-size=1000,1400",
                                         sortie,
                                         "file://" + page.string()};
    return executer_avec_delai(commande, 120);
  };

  const ResultatCommande image = lancer("--screenshot=" + capture.string());
  ASSERT_EQ(image.code, 0) << image.erreur;
  ASSERT_TRUE(fs::exists(capture)) << image.erreur;
  EXPECT_GT(fs::file_size(capture), 20000u);

  int largeur = 0, hauteur = 0, canaux = 0;
  const std::string octets = kvt_test::lire_fichier(capture);
  // Decoded to 4 channels whatever the file holds, matching the 4-byte stride that
  // pixels_de_couleur uses; the picture size follows the window size.
  unsigned char* rgba = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(octets.data()),
                                              static_cast<int>(octets.size()), &largeur, &hauteur, &canaux, 4);
  ASSERT_NE(rgba, nullptr) << "capture illisible";
  EXPECT_EQ(largeur, 1000);
  EXPECT_EQ(hauteur, 1400);
  // The grey desk around the white sheet, the blue header rule and print button, the red verdict band.
  EXPECT_GT(pixels_de_couleur(rgba, largeur, hauteur, 0x525659), 10000u);
  EXPECT_GT(pixels_de_couleur(rgba, largeur, hauteur, 0xffffff), 200000u);
  EXPECT_GT(pixels_de_couleur(rgba, largeur, hauteur, 0x1f6fd1), 1000u);
  EXPECT_GT(pixels_de_couleur(rgba, largeur, hauteur, 0xfde4e4), 5000u);
  // The inline logo decoded and drawn: the green of its arrow.
  EXPECT_GT(pixels_de_couleur(rgba, largeur, hauteur, 0x4cc27f), 50u);
  stbi_image_free(rgba);

  // The document as the browser built it: the program name is text and no script of the data ran.
  const ResultatCommande dom = lancer("--dump-dom");
  ASSERT_EQ(dom.code, 0) << dom.erreur;
  EXPECT_NE(dom.sortie.find("<title>Passage à Linux — audit — PC-&lt;b&gt;ATELIER&lt;/b&gt;</title>"),
            std::string::npos)
      << dom.sortie.substr(0, 400);
  EXPECT_NE(dom.sortie.find("<td>&lt;script&gt;document.title='PIRATE';document.body.innerHTML=''&lt;/script&gt;"
                            "</td>"),
            std::string::npos);
  EXPECT_EQ(dom.sortie.find("<script"), std::string::npos);
  // The blocking finding's title shows the audit body was rendered and not emptied.
  EXPECT_NE(dom.sortie.find("Disque chiffré par BitLocker"), std::string::npos);
}
