// The restore screens in a real window under a virtual X server, light and dark: the restore choice of a
// folder made by "--essai-capture" with its package plan (fake package tools), the notice of a folder
// without a manifest over the home screen, and the waiting screen inside a network namespace. A few pixels
// are checked against the palette; KVT_GARDER_CAPTURES names a folder that keeps the pictures.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reseau/espace_isole.h"
#include "support/support.h"
#include "ui/palette.h"
#include "outils_restauration.h"

namespace fs = std::filesystem;

namespace {

struct Image {
  int largeur = 0;
  int hauteur = 0;
  std::vector<unsigned char> pixels;
  Couleur a(int x, int y) const {
    const unsigned char* p = pixels.data() + (std::size_t(y) * largeur + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

Image lire_image(const fs::path& chemin) {
  std::string octets = kvt_test::lire_fichier(chemin);
  Image im;
  int canaux = 0;
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(octets.data()),
                                            static_cast<int>(octets.size()), &im.largeur, &im.hauteur, &canaux, 4);
  if (px) im.pixels.assign(px, px + std::size_t(im.largeur) * im.hauteur * 4);
  stbi_image_free(px);
  return im;
}

void comparer(Couleur vue, Couleur attendue, const std::string& ou) {
  EXPECT_NEAR(vue.r, attendue.r, 2) << ou;
  EXPECT_NEAR(vue.g, attendue.g, 2) << ou;
  EXPECT_NEAR(vue.b, attendue.b, 2) << ou;
}

Couleur voilee(Couleur c) {
  auto v = [](std::uint8_t x) { return static_cast<std::uint8_t>(x * (255.0 - 100.0) / 255.0 + 0.5); };
  return {v(c.r), v(c.g), v(c.b), 255};
}

// The program in the screenshot mode with these variables, in the environment of the test (its PATH with
// the fakes); the picture's path, copied to KVT_GARDER_CAPTURES when that is set.
fs::path capturer(const fs::path& dossier, const std::string& nom, const std::string& variables) {
  const fs::path png = dossier / (nom + ".png");
  const std::string interieur = "env -u KVT_CAPTURE_APROPOS -u KVT_CAPTURE_IMAGE -u KVT_AUTO KVT_TAILLE=1240x800 " +
                                variables + " KVT_CAPTURE=" + kvt_test::citer_shell(png.string()) +
                                " timeout 90 \"$0\"; echo $? > " + kvt_test::citer_shell((dossier / "code").string());
  const std::string prefixe = "xvfb-run -a -s '-screen 0 1600x1000x24' sh -c " + kvt_test::citer_shell(interieur);
  for (int essai = 0; essai < 3; ++essai) {
    fs::remove(dossier / "code");
    kvt_test::executer_programme({}, prefixe);
    if (!kvt_test::lire_fichier(dossier / "code").empty()) break;
  }
  EXPECT_EQ(kvt_test::lire_fichier(dossier / "code"), "0\n") << nom;
  if (const char* garder = std::getenv("KVT_GARDER_CAPTURES")) {
    std::error_code e;
    fs::create_directories(garder, e);
    fs::copy_file(png, fs::path(garder) / png.filename(), fs::copy_options::overwrite_existing, e);
  }
  return png;
}

// A folder captured by "--essai-capture" from a small profile, with the old PC's software list.
fs::path dossier_capture(const fs::path& base) {
  const fs::path profil = base / "profil";
  kvt_test::ecrire_fichier(profil / "Documents/lettre.txt", "Bonjour");
  kvt_test::ecrire_fichier(profil / "Desktop/note.txt", "note");
  kvt_test::ecrire_fichier(profil / "Pictures/photo.jpg", std::string(5000, 'p'));
  kvt_test::ecrire_fichier(profil / "AppData/Roaming/Mozilla/Firefox/profiles.ini",
                           "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/abc.default\nDefault=1\n");
  kvt_test::ecrire_fichier(profil / "AppData/Roaming/Mozilla/Firefox/Profiles/abc.default/prefs.js", "x");
  const fs::path capture = base / "Migration_VIEUX-PC_Marie";
  auto e = kvt_test::executer_programme({"--essai-capture", profil.string(), capture.string(), kvt_test::code_essai});
  EXPECT_EQ(e.code, 0) << e.sortie << e.erreurs;
  auto texte = texte_logiciels(kvt_test::inventaire_essai());
  kvt_test::ecrire_fichier(capture / "reglages/logiciels.json", texte.valeur());
  return capture;
}

}  // namespace

TEST(CapturesRestauration, ChoixDeLaRestaurationClairEtSombre) {
  kvt_test::EnvironnementRestauration env;
  const fs::path capture = dossier_capture(env.d.chemin);
  for (const char* theme : {"clair", "sombre"}) {
    const fs::path png = capturer(env.d.chemin, std::string("choix-restauration-") + theme,
                                  std::string("KVT_THEME=") + theme + " KVT_CAPTURE_PAGE=restaurer KVT_PAQUET=" +
                                      kvt_test::citer_shell(capture.string()));
    const Image im = lire_image(png);
    ASSERT_EQ(im.largeur, 1240) << theme;
    const Palette& p = std::string(theme) == "clair" ? palette_claire() : palette_sombre();
    comparer(im.a(1230, 790), p[FondPage], std::string("page ") + theme);
    comparer(im.a(1180, 160), p[FondCarte], std::string("bande d'identité ") + theme);
    comparer(im.a(287, 712), p[Accent], std::string("bouton Restaurer ") + theme);
  }
  // The plan's package tools were the fakes; nothing was installed.
  bool dpkg = false;
  for (const auto& a : env.faux.appels()) {
    dpkg = dpkg || a.rfind("dpkg-query|", 0) == 0;
    EXPECT_EQ(a.find("|install|"), std::string::npos) << a;
  }
  EXPECT_TRUE(dpkg);
}

TEST(CapturesRestauration, DossierSansManifesteSurLAccueil) {
  kvt_test::EnvironnementRestauration env;
  fs::create_directories(env.d / "vide");
  const fs::path png = capturer(env.d.chemin, "dossier-sans-manifeste",
                                "KVT_THEME=clair KVT_CAPTURE_PAGE=restaurer KVT_PAQUET=" +
                                    kvt_test::citer_shell((env.d / "vide").string()));
  const Image im = lire_image(png);
  ASSERT_EQ(im.largeur, 1240);
  comparer(im.a(1230, 790), voilee(palette_claire()[FondPage]), "page voilée");
  comparer(im.a(620, 400), palette_claire()[FondCarte], "avis au milieu");
}

TEST(CapturesRestauration, AttenteDansUnEspaceReseauIsole) {
  if (kvt_test::dans_espace_isole()) GTEST_SKIP();
  EXPECT_EQ(kvt_test::executer_dans_espace_isole("CapturesRestaurationIsolee.*"), 0);
}

TEST(CapturesRestaurationIsolee, AttenteClairEtSombre) {
  KVT_SEULEMENT_ISOLE();
  kvt_test::EnvironnementRestauration env;
  for (const char* theme : {"clair", "sombre"}) {
    const fs::path png = capturer(env.d.chemin, std::string("attente-") + theme,
                                  std::string("KVT_THEME=") + theme + " KVT_CAPTURE_PAGE=attente");
    const Image im = lire_image(png);
    ASSERT_EQ(im.largeur, 1240) << theme;
    const Palette& p = std::string(theme) == "clair" ? palette_claire() : palette_sombre();
    comparer(im.a(1230, 790), p[FondPage], std::string("page ") + theme);
    comparer(im.a(300, 150), p[FondCarte], std::string("carte du code ") + theme);
  }
}
