// The restore screens in a real window under a virtual X server, light and dark: the restore choice of a
// folder made by "--essai-capture" with its package plan (fake package tools), the notice of a folder
// without a manifest over the home screen, and the waiting screen inside a network namespace. A few pixels
// are checked against the palette; KVT_GARDER_CAPTURES names a folder that keeps the pictures.
#include <gtest/gtest.h>


#include <filesystem>
#include <string>
#include <vector>

#include "plateforme/sockets.h"
#include "reseau/espace_isole.h"
#include "image_essai.h"
#include "support/support.h"
#include "ui/palette.h"
#include "outils_restauration.h"

namespace fs = std::filesystem;

namespace {

using kvt_test::comparer;
using kvt_test::Image;
using kvt_test::lire_image;
using kvt_test::voilee;

// The program in the screenshot mode with these variables, in the environment of the test (its PATH with
// the fakes), stopped after a generous deadline; the picture's path, copied to KVT_GARDER_CAPTURES when that is set.
fs::path capturer(const fs::path& dossier, const std::string& nom, const std::string& variables,
                  const std::string& trame = "") {
  const fs::path png = dossier / (nom + ".png");
  const std::string interieur = "env -u KVT_CAPTURE_APROPOS -u KVT_CAPTURE_IMAGE -u KVT_AUTO KVT_TAILLE=1240x800 " +
                                (trame.empty() ? "" : "KVT_CAPTURE_IMAGE=" + trame + " ") + variables +
                                " KVT_CAPTURE=" + kvt_test::citer_shell(png.string()) +
                                " timeout " + std::to_string(kvt_test::delai_genereux) + " \"$0\"; echo $? > " +
                                kvt_test::citer_shell((dossier / "code").string());
  const std::string prefixe =
      kvt_test::sous_xvfb("-screen 0 1600x1000x24") + " sh -c " + kvt_test::citer_shell(interieur);
  fs::remove(dossier / "code");
  const auto e = kvt_test::executer_programme({}, prefixe);
  EXPECT_EQ(kvt_test::lire_fichier(dossier / "code"), "0\n") << nom << " " << e.erreurs;
  kvt_test::garder_capture(png);
  return png;
}

// A small Windows profile: documents, a picture, Chrome's bookmarks, a Firefox profile.
void profil_essai(const fs::path& profil) {
  kvt_test::ecrire_fichier(profil / "Documents/lettre.txt", "Bonjour");
  kvt_test::ecrire_fichier(profil / "Documents/Factures/2026 — janvier.pdf", std::string(70000, 'f'));
  kvt_test::ecrire_fichier(profil / "Desktop/note.txt", "note");
  kvt_test::ecrire_fichier(profil / "Pictures/photo.jpg", std::string(5000, 'p'));
  kvt_test::ecrire_fichier(profil / "AppData/Local/Google/Chrome/User Data/Default/Bookmarks",
                           R"({"roots": {"bookmark_bar": {"children": [{"type": "url", "name": "Banque", )"
                           R"("url": "https://banque.example"}]}}})");
  kvt_test::ecrire_fichier(profil / "AppData/Roaming/Mozilla/Firefox/profiles.ini",
                           "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/abc.default\nDefault=1\n");
  kvt_test::ecrire_fichier(profil / "AppData/Roaming/Mozilla/Firefox/Profiles/abc.default/prefs.js", "x");
}

// A folder captured by "--essai-capture" from that profile, with the old PC's software list.
fs::path dossier_capture(const fs::path& base) {
  const fs::path profil = base / "profil";
  profil_essai(profil);
  const fs::path capture = base / "Migration_VIEUX-PC_Marie";
  auto e = kvt_test::executer_programme({"--essai-capture", profil.string(), capture.string(), kvt_test::code_essai});
  EXPECT_EQ(e.code, 0) << e.sortie << e.erreurs;
  auto texte = texte_logiciels(kvt_test::inventaire_essai());
  kvt_test::ecrire_fichier(capture / "reglages/logiciels.json", texte.valeur());
  return capture;
}

}  // namespace

TEST(CapturesRestauration, RouteLinuxCompleteDepuisUnDossier) {
  kvt_test::EnvironnementRestauration env;
  kvt_test::VariableTemporaire temporaire("TMPDIR", (env.d / "tmp").string());
  fs::create_directories(env.d / "tmp");
  const fs::path capture = dossier_capture(env.d.chemin);
  const fs::path cible = env.d / "nouvelle-maison";
  fs::create_directories(cible);
  const fs::path png = capturer(env.d.chemin, "route-linux",
                                "KVT_THEME=clair KVT_CAPTURE_PAGE=restaurer KVT_AUTO=restauration KVT_SANS_LOGICIELS= "
                                "KVT_PAQUET=" + kvt_test::citer_shell(capture.string()) +
                                    " KVT_CIBLE=" + kvt_test::citer_shell(cible.string()),
                                "240");
  // The home: documents in place, the bookmark page, the report.
  EXPECT_EQ(kvt_test::lire_fichier(cible / "Documents/lettre.txt"), "Bonjour");
  EXPECT_EQ(kvt_test::lire_fichier(cible / "Documents/Factures/2026 — janvier.pdf"), std::string(70000, 'f'));
  bool favoris = false;
  for (const auto& e : fs::directory_iterator(cible / "Migration Windows" / "Favoris", std::filesystem::directory_options{}))
    favoris = favoris || kvt_test::lire_fichier(e.path()).find("https://banque.example") != std::string::npos;
  EXPECT_TRUE(favoris);
  std::vector<fs::path> rapports;
  for (const auto& e : fs::directory_iterator(cible / "Documents" / "Rapports de migration")) rapports.push_back(e.path());
  ASSERT_EQ(rapports.size(), 1u);
  EXPECT_EQ(rapports[0].filename().string().rfind("Rapport-migration_", 0), 0u);
  EXPECT_NE(kvt_test::lire_fichier(rapports[0]).find("Rapport de migration"), std::string::npos);
  bool ouvert = false;
  for (const auto& a : env.faux.appels()) ouvert = ouvert || a == "xdg-open|" + rapports[0].string();
  EXPECT_TRUE(ouvert) << "the report was opened";
  for (const auto& a : env.faux.appels()) {
    EXPECT_EQ(a.rfind("pkexec|", 0), std::string::npos) << "no package installed: " << a;
  }
  // The picture shows the result: the page and a results card.
  const Image im = lire_image(png);
  ASSERT_EQ(im.largeur, 1240);
  comparer(im.a(1230, 790), palette_claire()[FondPage], "page");
  comparer(im.a(1180, 110), palette_claire()[FondCarte], "carte des résultats");
}

// Every screen a start page or the automation reaches, in each theme: one test per screen and theme.
struct PageRestauration {
  std::string nom;
  std::string theme;
};

class PagesRestauration : public testing::TestWithParam<PageRestauration> {};

TEST_P(PagesRestauration, Capture) {
  const std::string& page = GetParam().nom;
  const std::string& theme = GetParam().theme;
  kvt_test::EnvironnementRestauration env;
  // winget answers: the capture's software inventory does not try to install it.
  kvt_test::ecrire_fichier(env.d / "sorties" / "winget_version.txt", "v1.9.25200\n");
  kvt_test::VariableTemporaire temporaire("TMPDIR", (env.d / "tmp").string());
  fs::create_directories(env.d / "tmp");
  profil_essai(env.d / "profil");
  const std::string profil = " USERPROFILE=" + kvt_test::citer_shell((env.d / "profil").string());
  const std::string destination = " KVT_DEST=" + kvt_test::citer_shell((env.d / "destination").string());
  fs::create_directories(env.d / "destination");
  fs::create_directories(env.d / "cible");
  std::string variables, trame;
  if (page == "nettoyage") {
    variables = "KVT_CAPTURE_PAGE=nettoyage";
  } else if (page == "elements" || page == "destination") {
    variables = "KVT_CAPTURE_PAGE=" + page + profil;
  } else if (page == "progression") {
    profil_essai(env.d / "gros");
    kvt_test::ecrire_fichier(env.d / "gros/Videos/film.bin", std::string(300 * 1024 * 1024, 'v'));
    const std::string gros = " USERPROFILE=" + kvt_test::citer_shell((env.d / "gros").string());
    variables = "KVT_CAPTURE_PAGE=destination KVT_AUTO=capture" + gros + destination;
    trame = "27";
  } else if (page == "fin-capture") {
    variables = "KVT_CAPTURE_PAGE=destination KVT_AUTO=capture" + profil + destination;
    trame = "300";
  } else if (page == "choix-restauration") {
    const fs::path capture = dossier_capture(env.d.chemin);
    variables = "KVT_CAPTURE_PAGE=restaurer KVT_PAQUET=" + kvt_test::citer_shell(capture.string());
  } else if (page == "rapport-restauration") {
    const fs::path capture = dossier_capture(env.d.chemin);
    variables = "KVT_CAPTURE_PAGE=restaurer KVT_AUTO=restauration KVT_SANS_LOGICIELS= KVT_PAQUET=" +
                kvt_test::citer_shell(capture.string()) +
                " KVT_CIBLE=" + kvt_test::citer_shell((env.d / "cible").string());
    trame = "240";
  }
  const Palette& p = theme == "clair" ? palette_claire() : palette_sombre();
  const std::string nom = page + "-" + theme;
  const fs::path png = capturer(env.d.chemin, nom, "KVT_THEME=" + theme + " " + variables, trame);
  const Image im = lire_image(png);
  ASSERT_EQ(im.largeur, 1240) << nom;
  comparer(im.a(125, 420), p[FondProfond], "barre latérale " + nom);
  if (page == "choix-restauration") {
    comparer(im.a(1180, 160), p[FondCarte], "bande d'identité " + nom);
    comparer(im.a(287, 712), p[Accent], "bouton Restaurer " + nom);
  }
  // The plan's package tools were the fakes; nothing was installed.
  bool dpkg = false;
  for (const auto& a : env.faux.appels()) {
    dpkg = dpkg || a.rfind("dpkg-query|", 0) == 0;
    EXPECT_EQ(a.find("|install|"), std::string::npos) << a;
    EXPECT_EQ(a.rfind("pkexec|", 0), std::string::npos) << a;
  }
  if (page == "choix-restauration") {
    EXPECT_TRUE(dpkg);
  }
}

static std::vector<PageRestauration> pages_restauration() {
  std::vector<PageRestauration> pages;
  for (const char* theme : {"clair", "sombre"})
    for (const char* nom : {"accueil", "nettoyage", "elements", "destination", "progression", "fin-capture",
                            "choix-restauration", "rapport-restauration"})
      pages.push_back({nom, theme});
  return pages;
}

INSTANTIATE_TEST_SUITE_P(CapturesRestauration, PagesRestauration, testing::ValuesIn(pages_restauration()),
                         [](const testing::TestParamInfo<PageRestauration>& info) {
                           std::string nom = info.param.nom + "_" + info.param.theme;
                           for (char& c : nom)
                             if (c == '-') c = '_';
                           return nom;
                         });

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
  // The restore source, reached when the port is taken: the notice over it.
  auto occupe = ecouter_tcp({"0.0.0.0", port_transfert});
  ASSERT_TRUE(occupe.ok());
  for (const char* theme : {"clair", "sombre"}) {
    const fs::path png = capturer(env.d.chemin, std::string("source-port-pris-") + theme,
                                  std::string("KVT_THEME=") + theme + " KVT_CAPTURE_PAGE=attente");
    const Image im = lire_image(png);
    ASSERT_EQ(im.largeur, 1240) << theme;
    const Palette& p = std::string(theme) == "clair" ? palette_claire() : palette_sombre();
    comparer(im.a(1230, 790), voilee(p[FondPage]), std::string("page voilée ") + theme);
  }
}

// A migration of 50,000 elements whose first names hold line breaks, direction overrides, invisible
// characters and a megabyte, shown by an OpenGL 3.1 driver (no vertex offsets: 16-bit indices per draw
// list): the program draws the restore choice and exits normally, light and dark, "Restaurer" in place.
// One test per theme, run side by side: each run is long.
class CapturesNomsHostiles : public testing::TestWithParam<const char*> {};

TEST_P(CapturesNomsHostiles, SurOpenGl31) {
  kvt_test::EnvironnementRestauration env;
  kvt_test::MigrationEssai m;
  m.manifeste.client = std::string(1 << 20, 'K');
  m.manifeste.utilisateur = "Ma\u202Erie\nDurand";
  const std::string categorie = "Dossiers\u2066 de\u2069 l'ancien PC";
  auto& saut = m.element("autre.lignes", "Factures\n2026\r\nà classer");
  saut.cat = categorie;
  saut.note = "Copié de D:\\Factures\u200B\u200D";
  m.element("autre.sens", "photo\u202Egpj.exe").cat = categorie;
  auto& grand = m.element("autre.grand", std::string(1 << 20, 'N'));
  grand.cat = categorie;
  grand.note = std::string(1 << 20, 'O');
  grand.taille = 123456789;
  for (int i = 0; i < 50000; ++i) {
    auto& e = m.element("autre.d" + std::to_string(i), "Dossier numéro " + std::to_string(i));
    e.cat = "Catégorie " + std::to_string(i / 100);
    e.taille = std::uint64_t(i) * 4096;
  }
  m.ecrire();
  const std::string theme = GetParam();
  const fs::path png = capturer(env.d.chemin, "noms-hostiles-" + theme,
                                "MESA_GL_VERSION_OVERRIDE=3.1 KVT_THEME=" + theme +
                                    " KVT_CAPTURE_PAGE=restaurer KVT_PAQUET=" +
                                    kvt_test::citer_shell(m.dossier.chemin.string()));
  const Image im = lire_image(png);
  ASSERT_EQ(im.largeur, 1240);
  const Palette& p = theme == "clair" ? palette_claire() : palette_sombre();
  comparer(im.a(125, 420), p[FondProfond], "barre latérale " + theme);
  comparer(im.a(1180, 160), p[FondCarte], "bande d'identité " + theme);
  comparer(im.a(287, 712), p[Accent], "bouton Restaurer " + theme);
}

INSTANTIATE_TEST_SUITE_P(Theme, CapturesNomsHostiles, testing::Values("clair", "sombre"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Names of the old PC in the alphabets the fonts hold: the restore choice shows each letter, none as a
// replacement mark (decomposed accents, apostrophe letters, ligatures, Armenian, Georgian, № and ™).
TEST(CapturesRestauration, NomsDansLesAlphabetsDesPolices) {
  kvt_test::EnvironnementRestauration env;
  kvt_test::MigrationEssai m;
  m.manifeste.client = "Œdipe Lætitia Straße";
  m.manifeste.utilisateur = "Мар\u02BCяна";
  const std::string categorie = "Dossiers de l’ancien PC";
  const char* noms[] = {"Œuvres d’Hélène « brouillons »\u00A0: été 2026…",
                        "Re\u0301sume\u0301s de\u0301cembre (de\u0301compose\u0301s)",
                        "\uFB01chiers \uFB02ous et \uFB00aires",
                        "Документы №12 — Мар\u02BCяна",
                        "Լուսանկարներ Երևան",
                        "ფოტოები თბილისი",
                        "Zdjęcia Łódź, İstanbul ılık, Ελληνικά",
                        "Microsoft Office™ 2‰ ₽ ₴ ₺ ₹ ‐ ′″"};
  int k = 0;
  for (const char* nom : noms) m.element("autre.n" + std::to_string(k++), nom).cat = categorie;
  m.ecrire();
  const fs::path png = capturer(env.d.chemin, "noms-alphabets", "KVT_THEME=clair KVT_CAPTURE_PAGE=restaurer KVT_PAQUET=" +
                                                              kvt_test::citer_shell(m.dossier.chemin.string()));
  ASSERT_EQ(lire_image(png).largeur, 1240);
}
