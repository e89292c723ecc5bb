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
  for (int essai = 0; essai < 3; ++essai) {
    fs::remove(dossier / "code");
    kvt_test::executer_programme({}, prefixe);
    if (!kvt_test::lire_fichier(dossier / "code").empty()) break;
  }
  EXPECT_EQ(kvt_test::lire_fichier(dossier / "code"), "0\n") << nom;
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

// Every screen a start page or the automation reaches, in a theme.
static void toutes_les_pages(const char* theme) {
  kvt_test::EnvironnementRestauration env;
  // winget answers: the capture's software inventory does not try to install it.
  kvt_test::ecrire_fichier(env.d / "sorties" / "winget_version.txt", "v1.9.25200\n");
  kvt_test::VariableTemporaire temporaire("TMPDIR", (env.d / "tmp").string());
  fs::create_directories(env.d / "tmp");
  const fs::path capture = dossier_capture(env.d.chemin);
  profil_essai(env.d / "gros");
  kvt_test::ecrire_fichier(env.d / "gros/Videos/film.bin", std::string(300 * 1024 * 1024, 'v'));
  const std::string profil = " USERPROFILE=" + kvt_test::citer_shell((env.d / "profil").string());
  const std::string gros = " USERPROFILE=" + kvt_test::citer_shell((env.d / "gros").string());
  const std::string destination = " KVT_DEST=" + kvt_test::citer_shell((env.d / "destination").string());
  fs::create_directories(env.d / "destination");
  fs::create_directories(env.d / "cible");
  struct Page {
    std::string nom;
    std::string variables;
    std::string trame;
  };
  const std::vector<Page> pages = {
      {"accueil", "", ""},
      {"nettoyage", "KVT_CAPTURE_PAGE=nettoyage", ""},
      {"elements", "KVT_CAPTURE_PAGE=elements" + profil, ""},
      {"destination", "KVT_CAPTURE_PAGE=destination" + profil, ""},
      {"progression", "KVT_CAPTURE_PAGE=destination KVT_AUTO=capture" + gros + destination, "27"},
      {"fin-capture", "KVT_CAPTURE_PAGE=destination KVT_AUTO=capture" + profil + destination, "300"},
      {"choix-restauration", "KVT_CAPTURE_PAGE=restaurer KVT_PAQUET=" + kvt_test::citer_shell(capture.string()), ""},
      {"rapport-restauration",
       "KVT_CAPTURE_PAGE=restaurer KVT_AUTO=restauration KVT_SANS_LOGICIELS= KVT_PAQUET=" +
           kvt_test::citer_shell(capture.string()) + " KVT_CIBLE=" + kvt_test::citer_shell((env.d / "cible").string()),
       "240"},
  };
  const Palette& p = std::string(theme) == "clair" ? palette_claire() : palette_sombre();
  for (const auto& page : pages) {
    const std::string nom = page.nom + "-" + theme;
    const fs::path png = capturer(env.d.chemin, nom, std::string("KVT_THEME=") + theme + " " + page.variables, page.trame);
    const Image im = lire_image(png);
    ASSERT_EQ(im.largeur, 1240) << nom;
    comparer(im.a(125, 420), p[FondProfond], "barre latérale " + nom);
    if (page.nom == "choix-restauration") {
      comparer(im.a(1180, 160), p[FondCarte], "bande d'identité " + nom);
      comparer(im.a(287, 712), p[Accent], "bouton Restaurer " + nom);
    }
  }
  // The plan's package tools were the fakes; nothing was installed.
  bool dpkg = false;
  for (const auto& a : env.faux.appels()) {
    dpkg = dpkg || a.rfind("dpkg-query|", 0) == 0;
    EXPECT_EQ(a.find("|install|"), std::string::npos) << a;
    EXPECT_EQ(a.rfind("pkexec|", 0), std::string::npos) << a;
  }
  EXPECT_TRUE(dpkg);
}

TEST(CapturesRestauration, ToutesLesPagesClair) { toutes_les_pages("clair"); }
TEST(CapturesRestauration, ToutesLesPagesSombre) { toutes_les_pages("sombre"); }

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
