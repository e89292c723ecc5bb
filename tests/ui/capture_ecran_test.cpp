// The program's screenshot mode in a real window, under a virtual X server: the image it writes by itself
// and a few of its pixels against the palette.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "elements/controle.h"
#include "elements/manifeste.h"
#include "image_essai.h"
#include "support/support.h"
#include "ui/palette.h"

namespace fs = std::filesystem;

namespace {

using kvt_test::comparer;
using kvt_test::Image;
using kvt_test::lire_image;
using kvt_test::voilee;

// Runs the program in the screenshot mode with these variables (its own data folder, nothing else of the
// caller's KVT_ settings); its exit code, or 124 when it was still running after a generous deadline (a
// loaded machine under the sanitizers starts it slowly). `avant` runs first in the X session; `serveur` holds the
// virtual X server's arguments.
int capturer_ecran(const kvt_test::DossierTemporaire& d, const std::string& variables, const std::string& avant = "",
                   const std::string& serveur = "-screen 0 1600x1000x24") {
  std::string interieur = avant + (avant.empty() ? "" : " && ") +
                          "env -u KVT_CAPTURE_PAGE -u KVT_AUTO -u KVT_CAPTURE_APROPOS -u KVT_CAPTURE_IMAGE "
                          "-u KVT_THEME XDG_CONFIG_HOME=" +
                          kvt_test::citer_shell((d / "conf").string()) + " KVT_TAILLE=1240x800 " + variables +
                          " timeout " + std::to_string(kvt_test::delai_genereux) + " \"$0\"; echo $? > " +
                          kvt_test::citer_shell((d / "code").string());
  const std::string prefixe =
      kvt_test::sous_xvfb(serveur) + " sh -c " + kvt_test::citer_shell(interieur);
  fs::remove(d / "code");
  const auto e = kvt_test::executer_programme({}, prefixe);
  const std::string code = kvt_test::lire_fichier(d / "code");
  if (code.empty()) {
    ADD_FAILURE() << "le programme n'a pas été lancé : " << e.erreurs;
    return -1;
  }
  return std::stoi(code);
}

// Points of the home screen at 1240 x 800: the side bar below its home button, the page below the tips, the
// lower part of the first card.
constexpr int barre_x = 125, barre_y = 420;
constexpr int page_x = 1230, page_y = 790;
constexpr int carte_x = 300, carte_y = 345;

}  // namespace

TEST(CaptureEcran, AccueilClairEtSombre) {
  for (const char* theme : {"clair", "sombre"}) {
    kvt_test::DossierTemporaire d;
    const fs::path png = d / "accueil.png";
    ASSERT_EQ(
        capturer_ecran(d, std::string("KVT_THEME=") + theme + " KVT_CAPTURE=" + kvt_test::citer_shell(png.string())), 0)
        << theme;
    Image im = lire_image(png);
    ASSERT_EQ(im.largeur, 1240) << theme;
    ASSERT_EQ(im.hauteur, 800) << theme;
    const Palette& p = std::string(theme) == "clair" ? palette_claire() : palette_sombre();
    comparer(im.a(barre_x, barre_y), p[FondProfond], "barre latérale");
    comparer(im.a(page_x, page_y), p[FondPage], "page");
    comparer(im.a(carte_x, carte_y), p[FondCarte], "carte");
    EXPECT_EQ(im.a(page_x, page_y).a, 255);
    // The conf folder is only read: nothing written by a start.
    EXPECT_FALSE(fs::exists(d / "conf")) << theme;
  }
}

// The automatic theme follows the desktop's preference, read through the portal (gdbus) at start.
TEST(CaptureEcran, ThemeAutomatiqueSuitLeSysteme) {
  struct Cas {
    const char* portail;
    bool sombre;
  };
  const Cas cas[] = {{"(<<uint32 1>>,)\n", true}, {"(<<uint32 2>>,)\n", false}};
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    kvt_test::ecrire_fichier(d / "sorties/gdbus.txt", c.portail);
    const fs::path png = d / "accueil.png";
    ASSERT_EQ(capturer_ecran(d, "PATH=" + kvt_test::citer_shell(kvt_test::dossier_faux().string()) + ":\"$PATH\"" +
                                    " DBUS_SESSION_BUS_ADDRESS=unix:path=/nulle/part KVT_FAUX_SORTIES=" +
                                    kvt_test::citer_shell((d / "sorties").string()) +
                                    " KVT_CAPTURE=" + kvt_test::citer_shell(png.string())),
              0);
    Image im = lire_image(png);
    ASSERT_EQ(im.largeur, 1240);
    const Palette& p = c.sombre ? palette_sombre() : palette_claire();
    comparer(im.a(barre_x, barre_y), p[FondProfond], c.portail);
    comparer(im.a(page_x, page_y), p[FondPage], c.portail);
  }
}

// The display's scale (the X resources' Xft.dpi) at start: the window, its side bar and its fonts at 1 and
// 2 pixels per point.
TEST(CaptureEcran, EchelleDeLEcran) {
  struct Cas {
    int dpi;
    int echelle;
  };
  const Cas cas[] = {{96, 1}, {192, 2}};
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    const fs::path png = d / ("accueil-" + std::to_string(c.echelle) + ".png");
    ASSERT_EQ(capturer_ecran(d, "KVT_THEME=clair KVT_CAPTURE=" + kvt_test::citer_shell(png.string()),
                             "xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi: " +
                                 std::to_string(c.dpi) + "'",
                             // No reset of the server when xprop leaves, so that its resources stay.
                             "-screen 0 2600x1700x24 -noreset"),
              0)
        << c.dpi;
    Image im = lire_image(png);
    ASSERT_EQ(im.largeur, 1240 * c.echelle);
    ASSERT_EQ(im.hauteur, 800 * c.echelle);
    const Palette& p = palette_claire();
    // The side bar is 250 points wide; the page's margin follows it.
    comparer(im.a(245 * c.echelle, barre_y * c.echelle), p[FondProfond], "barre latérale");
    comparer(im.a(256 * c.echelle, barre_y * c.echelle), p[FondPage], "marge de la page");
    comparer(im.a(page_x * c.echelle, page_y * c.echelle), p[FondPage], "page");
    kvt_test::garder_capture(png);
  }
}

TEST(CaptureEcran, BoiteAProposEtSonVoile) {
  kvt_test::DossierTemporaire d;
  const fs::path png = d / "apropos.png";
  ASSERT_EQ(
      capturer_ecran(d, "KVT_THEME=sombre KVT_CAPTURE_APROPOS=1 KVT_CAPTURE=" + kvt_test::citer_shell(png.string())),
      0);
  Image im = lire_image(png);
  ASSERT_EQ(im.largeur, 1240);
  const Palette& p = palette_sombre();
  comparer(im.a(barre_x, barre_y), voilee(p[FondProfond]), "barre latérale voilée");
  comparer(im.a(page_x, page_y), voilee(p[FondPage]), "page voilée");
  // The box in the middle of the window, not veiled: its left margin.
  comparer(im.a(400, 400), p[FondCarte], "boîte");
}

TEST(CaptureEcran, FormatSelonLExtension) {
  struct Cas {
    const char* nom;
    bool fichier;
    std::string debut;  // first bytes; empty: an empty file
  };
  const Cas cas[] = {{"a.bmp", true, "BM"}, {"a.jpg", true, ""}, {"sans_extension", false, ""}};
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    const fs::path f = d / c.nom;
    ASSERT_EQ(
        capturer_ecran(d, "KVT_THEME=clair KVT_CAPTURE_IMAGE=+3 KVT_CAPTURE=" + kvt_test::citer_shell(f.string())), 0)
        << c.nom;
    ASSERT_EQ(fs::exists(f), c.fichier) << c.nom;
    if (!c.fichier) continue;
    const std::string octets = kvt_test::lire_fichier(f);
    EXPECT_EQ(octets.substr(0, c.debut.size()), c.debut) << c.nom;
    if (c.debut.empty()) {
      EXPECT_TRUE(octets.empty()) << c.nom;
    } else {
      Image im = lire_image(f);
      EXPECT_EQ(im.largeur, 1240);
      EXPECT_EQ(im.hauteur, 800);
      comparer(im.a(page_x, page_y), palette_claire()[FondPage], "page en BMP");
    }
  }
}

// The cleaning step and the element choice over a small profile, light and dark: the image is the
// window's, its page and its cards in the palette's colours.
TEST(CaptureEcran, NettoyageEtChoixDesElements) {
  struct Cas {
    const char* page;
    const char* theme;
    int carte_x, carte_y;  // inside the first card, clear of any text
  };
  const Cas cas[] = {{"nettoyage", "clair", 900, 600}, {"nettoyage", "sombre", 900, 600},
                     {"elements", "clair", 1150, 90}, {"elements", "sombre", 1150, 90}};
  for (const auto& c : cas) {
    kvt_test::DossierTemporaire d;
    kvt_test::ecrire_fichier(d / "profil/Documents/a.txt", std::string(3000, 'a'));
    fs::create_directories(d / "profil/AppData/Local/Google/Chrome/User Data/Default");
    const fs::path png = d / "ecran.png";
    ASSERT_EQ(capturer_ecran(d, std::string("KVT_THEME=") + c.theme + " KVT_CAPTURE_PAGE=" + c.page +
                                    " USERPROFILE=" + kvt_test::citer_shell((d / "profil").string()) +
                                    " KVT_CAPTURE=" + kvt_test::citer_shell(png.string())),
              0)
        << c.page << " " << c.theme;
    Image im = lire_image(png);
    ASSERT_EQ(im.largeur, 1240) << c.page;
    const Palette& p = std::string(c.theme) == "clair" ? palette_claire() : palette_sombre();
    comparer(im.a(barre_x, barre_y), p[FondProfond], "barre latérale");
    comparer(im.a(c.carte_x, c.carte_y), p[FondCarte], c.page);
  }
}

// The digest b3sum prints for a file.
std::string b3sum(const fs::path& fichier) {
  std::string sortie;
  if (FILE* p = ::popen(("b3sum --no-names " + kvt_test::citer_shell(fichier.string())).c_str(), "r")) {
    char tampon[128];
    while (std::fgets(tampon, sizeof tampon, p)) sortie += tampon;
    ::pclose(p);
  }
  return sortie.substr(0, 64);
}

// A capture started by the window itself (KVT_AUTO) from the destination step: the migration folder is
// complete (manifest read back, every digest of controle.json as b3sum computes it), no sheet holds the
// code, and the screenshot is the end screen's.
TEST(CaptureEcran, CaptureAutomatiqueJusquALaFin) {
  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "profil/Documents/a.txt", std::string(3000, 'a'));
  kvt_test::ecrire_fichier(d / "profil/Documents/sous/b.bin", std::string(70000, 'b'));
  kvt_test::ecrire_fichier(d / "profil/Desktop/c.txt", "c");
  kvt_test::ecrire_fichier(d / "sorties/winget_version.txt", "v1.7.10861\n");
  fs::create_directories(d / "dest");
  const fs::path png = d / "fin.png";
  ASSERT_EQ(capturer_ecran(d,
                           "KVT_THEME=sombre KVT_CAPTURE_PAGE=destination KVT_AUTO=capture KVT_CAPTURE_IMAGE=+600"
                           " PATH=" +
                               kvt_test::citer_shell(kvt_test::dossier_faux().string()) + ":\"$PATH\"" +
                               " KVT_FAUX_SORTIES=" + kvt_test::citer_shell((d / "sorties").string()) +
                               " KVT_DEST=" + kvt_test::citer_shell((d / "dest").string()) +
                               " USERPROFILE=" + kvt_test::citer_shell((d / "profil").string()) +
                               " KVT_CAPTURE=" + kvt_test::citer_shell(png.string())),
            0);
  std::vector<fs::path> dossiers;
  for (const auto& e : fs::directory_iterator(d / "dest")) dossiers.push_back(e.path());
  ASSERT_EQ(dossiers.size(), 1u);
  const fs::path migration = dossiers[0];
  EXPECT_TRUE(migration.filename().string().starts_with("Migration_"));
  auto manifeste = lire_manifeste(migration);
  ASSERT_TRUE(manifeste) << manifeste.texte_erreur();
  EXPECT_TRUE(manifeste->temoin.has_value());
  const auto controle = lire_controle(migration);
  ASSERT_TRUE(controle.has_value());
  ASSERT_GE(controle->size(), 3u);
  for (const auto& [rel, empreinte] : *controle) EXPECT_EQ(b3sum(migration / rel), empreinte) << rel;
  EXPECT_FALSE(fs::exists(migration / "Fiche-de-sauvegarde.html")) << "written only when asked for";
  Image im = lire_image(png);
  ASSERT_EQ(im.largeur, 1240);
  // The success banner's icon, in the success colour, at the top left of the page.
  const Palette& p = palette_sombre();
  bool vert = false;
  for (int y = 20; y < 70 && !vert; ++y)
    for (int x = 280; x < 330 && !vert; ++x) {
      const Couleur c = im.a(x, y);
      vert = std::abs(int(c.r) - p[Succes].r) < 12 && std::abs(int(c.g) - p[Succes].g) < 12 &&
             std::abs(int(c.b) - p[Succes].b) < 12;
    }
  EXPECT_TRUE(vert) << "the end screen's success banner";
  kvt_test::garder_capture(png);
}
