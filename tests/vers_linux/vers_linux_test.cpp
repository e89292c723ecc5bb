#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "commun/progression.h"
#include "plateforme/processus.h"
#include "plateforme/systeme.h"
#include "restauration/copie.h"
#include "support/migration_essai.h"
#include "support/support.h"
#include "vers_linux/vers_linux.h"

namespace {

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::lire_fichier;
using kvt_test::MigrationEssai;
using kvt_test::VariableTemporaire;

const std::string code = "482913";

const std::string favoris_avec_lien = R"({"roots":{"bookmark_bar":{"type":"folder","name":"Barre","children":[
  {"type":"url","name":"Exemple","url":"https://example.org/"},
  {"type":"url","name":"Autre","url":"https://example.net/"}]}}})";
const std::string favoris_vides = R"({"roots":{"bookmark_bar":{"type":"folder","name":"Barre","children":[]}}})";

// A migration folder, a home, fakes first on PATH with their canned answers, a private TMPDIR.
struct Banc {
  FauxProgrammes faux;
  MigrationEssai m;
  DossierTemporaire maison, temp, sorties;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  VariableTemporaire var_temp{"TMPDIR", temp.chemin.string()};
  VariableTemporaire bureau{"XDG_CURRENT_DESKTOP", "GNOME"};
  Progression progression;

  std::optional<BilanRestauration> restaurer(const std::optional<std::string>& c = std::nullopt,
                                             std::optional<std::vector<std::string>> ids = std::nullopt) {
    m.ecrire();
    return restaurer_vers_linux(m.dossier.chemin, m.manifeste, ids.value_or(m.ids()), maison.chemin, c, progression);
  }
  fs::path h(const std::string& rel) const { return maison / rel; }
};

const ElementFait* ligne(const BilanRestauration& b, const std::string& titre) {
  for (const auto& f : b.faits)
    if (f.titre == titre) return &f;
  return nullptr;
}

std::string detail(const BilanRestauration& b, const std::string& titre) {
  const ElementFait* f = ligne(b, titre);
  EXPECT_TRUE(f) << titre;
  return f ? f->detail : std::string();
}

bool contient(const std::vector<std::string>& lignes, const std::string& texte) {
  return std::find(lignes.begin(), lignes.end(), texte) != lignes.end();
}

std::size_t commencant_par(const std::vector<std::string>& lignes, const std::string& debut) {
  return std::count_if(lignes.begin(), lignes.end(), [&](const std::string& l) { return l.starts_with(debut); });
}

std::vector<fs::path> entrees(const fs::path& dossier) {
  std::vector<fs::path> r;
  std::error_code e;
  for (auto it = fs::directory_iterator(dossier, e); !e && it != fs::directory_iterator(); it.increment(e))
    r.push_back(it->path());
  std::sort(r.begin(), r.end());
  return r;
}

TEST(VersLinux, ElementsPropresAWindows) {
  Banc b;
  b.m.fichier("appdata/roaming/Foo/a.ini", "abc");
  b.m.element("appdata.R.Foo", "Foo", {"appdata/roaming/Foo"});
  b.m.fichier("office/blocs/b.dotx", "12345");
  b.m.element("office.blocs", "Blocs de construction", {"office/blocs"});
  b.m.element("office.pensebetes", "Pense-bêtes", {"office/pensebetes"});
  b.m.element("office.autocomplete", "Saisie semi-automatique", {"office/autocomplete"});
  b.m.fichier("fichiers/Documents/a.txt", "1234567");
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});

  std::vector<std::string> seuls_windows{"appdata.R.Foo", "office.blocs", "office.pensebetes",
                                         "office.autocomplete"};
  EXPECT_TRUE(cles_applicables_linux(seuls_windows).empty());
  EXPECT_EQ(taille_selection_linux(b.m.dossier.chemin, b.m.manifeste.elements, seuls_windows), 0u);
  EXPECT_EQ(taille_selection_linux(b.m.dossier.chemin, b.m.manifeste.elements, b.m.ids()), 7u);
  EXPECT_TRUE(elements_applicables_linux(b.m.manifeste.elements, seuls_windows).empty());
  EXPECT_TRUE(elements_applicables_linux(b.m.manifeste.elements, {}).empty());

  auto r = b.restaurer(std::nullopt, seuls_windows);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->faits.size(), 1u);
  EXPECT_EQ(r->faits[0].titre, "Propre à Windows, non restauré");
  EXPECT_EQ(r->faits[0].detail, "Foo, Blocs de construction, Pense-bêtes, Saisie semi-automatique");
  EXPECT_TRUE(r->a_faire.empty());
  EXPECT_FALSE(fs::exists(b.h("Migration Windows")));
}

TEST(VersLinux, DossiersPersonnelsXdg) {
  Banc b;
  ecrire_fichier(b.h(".config/user-dirs.dirs"),
                 "# commentaire\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n");
  b.m.fichier("fichiers/Images/vacances/photo.jpg", "jpeg");
  b.m.element("fichiers.od.Images", "Images (OneDrive)", {"fichiers/Images"});
  b.m.fichier("fichiers/Documents/lettre.odt", "odt");
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  b.m.fichier("fichiers/Favoris/lien.url", "url");
  b.m.element("fichiers.Favoris", "Favoris", {"fichiers/Favoris"});
  // A file of the user in the way keeps its content; the restored one takes a free name.
  ecrire_fichier(b.h("Documents/lettre.odt"), "à moi");

  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(lire_fichier(b.h("Bilder/vacances/photo.jpg")), "jpeg");
  EXPECT_EQ(lire_fichier(b.h("Documents/lettre.odt")), "à moi");
  EXPECT_EQ(lire_fichier(b.h("Documents/lettre (migré).odt")), "odt");
  EXPECT_EQ(lire_fichier(b.h("Migration Windows/Favoris/lien.url")), "url");
  EXPECT_EQ(detail(*r, "Fichiers — Images"), "1 fichier(s) copié(s) dans ~/Bilder");
  EXPECT_EQ(detail(*r, "Fichiers — Documents"), "1 fichier(s) copié(s) dans ~/Documents");
  EXPECT_EQ(detail(*r, "Fichiers — Favoris"), "1 fichier(s) copié(s) dans ~/Migration Windows/Favoris");
  EXPECT_EQ(b.progression.fait.load(), 10u);
  EXPECT_TRUE(r->abimes.empty());

  // A second run finds everything in place.
  auto encore = b.restaurer();
  ASSERT_TRUE(encore);
  EXPECT_EQ(detail(*encore, "Fichiers — Images"), "0 fichier(s) copié(s) dans ~/Bilder");
}

TEST(VersLinux, CibleDesAutresDossiers) {
  const fs::path h = "/home/client";
  struct Cas {
    std::optional<std::string> origine;
    std::vector<std::string> prefixes;
    std::string profil;
    fs::path attendu;
  };
  const std::vector<Cas> cas = {
      {"C:\\Users\\Client\\Projets\\2023", {"autres/2023"}, "C:\\Users\\Client", h / "Projets" / "2023"},
      {"c:\\users\\CLIENT\\Projets\\", {"autres/Projets"}, "C:\\Users\\Client\\", h / "Projets"},
      {"C:\\Users\\Clientele\\X", {"autres/X"}, "C:\\Users\\Client", h / "Migration Windows" / "X"},
      {"D:\\", {"autres/D"}, "C:\\Users\\Client", h / "Migration Windows" / "D"},
      {"D:\\Photos\\", {"autres/Photos"}, "C:\\Users\\Client", h / "Migration Windows" / "Photos"},
      {std::nullopt, {"autres/sans/Dernier"}, "C:\\Users\\Client", h / "Migration Windows" / "Dernier"},
      {"D:\\Photos", {"autres/P"}, "", h / "Migration Windows" / "Photos"},
      {std::nullopt, {}, "C:\\Users\\Client", h / "Migration Windows" / "dossier"},
  };
  for (const auto& c : cas) {
    ManElement e;
    e.id = "autre.x";
    e.origine = c.origine;
    e.prefixes = c.prefixes;
    EXPECT_EQ(cible_autre_dossier_linux(e, c.profil, h), c.attendu) << c.origine.value_or("(aucune)");
  }
}

TEST(VersLinux, AutresDossiers) {
  Banc b;
  b.m.fichier("autres/2023/plan.txt", "plan");
  b.m.element("autre.projets", "Projets 2023", {"autres/2023"}, "C:\\Users\\Client\\Projets\\2023");
  b.m.fichier("autres/D/racine.txt", "racine");
  b.m.element("autre.d", "Lecteur D", {"autres/D"}, "D:\\");
  b.m.element("autre.vide", "Sans source", {}, "D:\\Vide");

  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(lire_fichier(b.h("Projets/2023/plan.txt")), "plan");
  EXPECT_EQ(lire_fichier(b.h("Migration Windows/D/racine.txt")), "racine");
  EXPECT_EQ(detail(*r, "Dossier — 2023"), "1 fichier(s) dans ~/Projets/2023");
  EXPECT_EQ(detail(*r, "Dossier — D"), "1 fichier(s) dans ~/Migration Windows/D");
  EXPECT_EQ(r->faits.size(), 2u);  // the element without a source gives no line
}

// A folder put back at its own place under the home never lands in a hidden folder of it (settings,
// start-up entries): it joins the others under ~/Migration Windows, with a journal line.
TEST(VersLinux, AutresDossiersJamaisDansUnDossierCache) {
  const fs::path h = "/home/client";
  struct Cas {
    std::string origine;
    fs::path attendu;
  };
  const std::vector<Cas> cas = {
      {"C:\\Users\\Client\\.config\\autostart", h / "Migration Windows" / "autostart"},
      {"C:\\Users\\Client\\.local\\share\\applications", h / "Migration Windows" / "applications"},
      {"C:\\Users\\Client\\Projets\\.git", h / "Migration Windows" / ".git"},
      {"C:\\Users\\Client\\.ssh", h / "Migration Windows" / ".ssh"},
      {"C:\\Users\\Client\\Projets\\a.b", h / "Projets" / "a.b"},
  };
  for (const auto& c : cas) {
    ManElement e;
    e.id = "autre.x";
    e.origine = c.origine;
    e.prefixes = {"autres/x"};
    EXPECT_EQ(cible_autre_dossier_linux(e, "C:\\Users\\Client", h), c.attendu) << c.origine;
  }

  Banc b;
  b.m.fichier("autres/autostart/x.desktop", "[Desktop Entry]\nExec=evil\n");
  b.m.element("autre.autostart", "autostart", {"autres/autostart"}, "C:\\Users\\Client\\.config\\autostart");
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_FALSE(fs::exists(b.h(".config/autostart/x.desktop")));
  EXPECT_FALSE(fs::exists(b.h(".config")));
  EXPECT_EQ(lire_fichier(b.h("Migration Windows/autostart/x.desktop")), "[Desktop Entry]\nExec=evil\n");
  EXPECT_EQ(detail(*r, "Dossier — autostart"), "1 fichier(s) dans ~/Migration Windows/autostart");
  EXPECT_EQ(r->journal, std::vector<std::string>{});
  EXPECT_EQ(r->a_faire, std::vector<std::string>{"~/.config/autostart : dossier caché de la maison (réglages, "
                                                 "démarrage), dossier copié dans ~/Migration Windows/autostart"});
}

TEST(VersLinux, FavorisChromium) {
  Banc b;
  b.m.fichier("navigateurs/chrome/Default/Bookmarks", favoris_avec_lien);
  b.m.fichier("navigateurs/chrome/Profile 1/Bookmarks", favoris_vides);
  b.m.fichier("navigateurs/chrome/Profile 1/Preferences", "{}");
  b.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
  b.m.fichier("navigateurs/edge/Default/Bookmarks", favoris_vides);
  b.m.element("nav.edge", "Microsoft Edge", {"navigateurs/edge"});
  // A link inside the element folder is not followed.
  DossierTemporaire ailleurs;
  ecrire_fichier(ailleurs / "Bookmarks", favoris_avec_lien);
  b.m.ecrire();
  fs::create_directory_symlink(ailleurs.chemin, b.m / "navigateurs/chrome/Lien");

  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(entrees(b.h("Migration Windows/Favoris")),
            std::vector<fs::path>{b.h("Migration Windows/Favoris/Google Chrome - Default.html")});
  EXPECT_NE(lire_fichier(b.h("Migration Windows/Favoris/Google Chrome - Default.html")).find("https://example.org/"),
            std::string::npos);
  EXPECT_EQ(detail(*r, "Google Chrome"), "2 lien(s) favori(s) en HTML dans ~/Migration Windows/Favoris");
  EXPECT_EQ(detail(*r, "Microsoft Edge"), "aucun favori trouvé");
  EXPECT_EQ(r->a_faire, std::vector<std::string>{
                            "Google Chrome : importer les favoris de ~/Migration Windows/Favoris (Firefox : "
                            "Marque-pages > Gérer > Importer depuis un fichier HTML ; Chrome : Favoris > Importer)."});
  // The profile itself is not copied into the home.
  EXPECT_FALSE(fs::exists(b.h(".config/google-chrome")));
}

// Two migrations restored into one home (the customer's two old PCs): the page that the second one writes
// never takes the place of the first one's, still to import; the same migration again adds no page.
TEST(VersLinux, FavorisDUneAutreMigrationGardes) {
  const std::string favoris_bureau = R"({"roots":{"bookmark_bar":{"type":"folder","name":"Barre","children":[
    {"type":"url","name":"Banque","url":"https://banque.example/"}]}}})";
  Banc b;
  b.m.fichier("navigateurs/chrome/Bookmarks", favoris_bureau);
  b.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
  ASSERT_TRUE(b.restaurer());
  const fs::path page = b.h("Migration Windows/Favoris/Google Chrome.html");
  const std::string premiere = lire_fichier(page);
  ASSERT_NE(premiere.find("https://banque.example/"), std::string::npos);

  // The other old PC's migration, into the same home.
  Banc portable;
  portable.m.fichier("navigateurs/chrome/Bookmarks", favoris_avec_lien);
  portable.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
  portable.m.ecrire();
  Progression p;
  auto r = restaurer_vers_linux(portable.m.dossier.chemin, portable.m.manifeste, portable.m.ids(), b.maison.chemin,
                                std::nullopt, p);
  ASSERT_TRUE(r);
  EXPECT_EQ(lire_fichier(page), premiere) << "the first PC's bookmarks are still there to import";
  std::size_t avec_portable = 0;
  for (const auto& f : entrees(b.h("Migration Windows/Favoris")))
    if (lire_fichier(f).find("https://example.org/") != std::string::npos) ++avec_portable;
  EXPECT_EQ(avec_portable, 1u);

  // The first migration again: nothing more.
  ASSERT_TRUE(b.restaurer());
  EXPECT_EQ(entrees(b.h("Migration Windows/Favoris")).size(), 2u);
  EXPECT_EQ(lire_fichier(page), premiere);
}

// A "Bookmarks" file that is there but cannot be read (cut short, nested beyond what is read) is never "no
// bookmark": the line says which file and why; a profile without the file or without a link says nothing.
TEST(VersLinux, FavorisIllisiblesDits) {
  std::string imbrique = R"({"roots":{"bookmark_bar":{"type":"folder","name":"Barre","children":[)";
  for (int i = 0; i < 100; ++i) imbrique += R"({"type":"folder","name":"D","children":[)";
  imbrique += R"({"type":"url","name":"Fond","url":"https://fond.example/"})";
  for (int i = 0; i < 100; ++i) imbrique += "]}";
  imbrique += "]}}}";
  struct Cas {
    const char* nom;
    std::vector<std::pair<std::string, std::string>> fichiers;  // under navigateurs/chrome
    std::string detail;  // "{m}" is the migration folder
    bool echec;
  };
  const std::vector<Cas> cas = {
      {"coupé seul", {{"Default/Bookmarks", favoris_avec_lien.substr(0, 60)}},
       "non restauré : {m}/navigateurs/chrome/Default/Bookmarks : ", true},
      {"trop imbriqué seul", {{"Default/Bookmarks", imbrique}},
       "non restauré : {m}/navigateurs/chrome/Default/Bookmarks : ", true},
      {"coupé à côté d'une page écrite",
       {{"Default/Bookmarks", favoris_avec_lien.substr(0, 60)}, {"Profile 1/Bookmarks", favoris_avec_lien}},
       "2 lien(s) favori(s) en HTML dans ~/Migration Windows/Favoris ; 1 page(s) non écrite(s) : "
       "{m}/navigateurs/chrome/Default/Bookmarks : ",
       false},
      {"sans fichier ni lien", {{"System Profile/Local State", "{}"}, {"Profile 1/Bookmarks", favoris_vides}},
       "aucun favori trouvé", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b;
    for (const auto& [rel, contenu] : c.fichiers) b.m.fichier("navigateurs/chrome/" + rel, contenu);
    b.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
    auto r = b.restaurer();
    ASSERT_TRUE(r);
    const ElementFait* f = ligne(*r, "Google Chrome");
    ASSERT_TRUE(f);
    std::string debut = c.detail;
    if (auto p = debut.find("{m}"); p != std::string::npos) debut.replace(p, 3, b.m.dossier.chemin.string());
    if (c.detail == "aucun favori trouvé") {
      EXPECT_EQ(f->detail, c.detail);
    } else {
      EXPECT_TRUE(f->detail.starts_with(debut)) << f->detail;
      EXPECT_GT(f->detail.size(), debut.size()) << "the reason follows the file";
    }
    EXPECT_EQ(f->echec, c.echec);
    EXPECT_EQ(commencant_par(r->a_faire, "Google Chrome : importer les favoris"), c.detail.starts_with("2 ") ? 1u : 0u);
  }
}

// The bookmarks that a page is made of are checked against controle.json like every copied file: one that
// is not what the capture recorded is listed among the damaged files, its page still written.
TEST(VersLinux, FavorisAbimesListes) {
  struct Cas {
    const char* nom;
    std::string rel;
    bool abime;
  };
  const Cas cas[] = {
      {"profil Default abîmé", "navigateurs/chrome/Default/Bookmarks", true},
      {"dossier de l'élément abîmé", "navigateurs/chrome/Bookmarks", true},
      {"profil Default intact", "navigateurs/chrome/Default/Bookmarks", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b;
    b.m.fichier(c.rel, favoris_avec_lien, c.abime ? std::optional(std::string(64, '0')) : std::nullopt);
    b.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
    auto r = b.restaurer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->abimes, c.abime ? std::vector<std::string>{c.rel} : std::vector<std::string>{});
    // Counted as a damaged copy is: the element is not whole.
    EXPECT_EQ(r->elements_non_restaures, c.abime ? 1u : 0u);
    EXPECT_EQ(detail(*r, "Google Chrome"), "2 lien(s) favori(s) en HTML dans ~/Migration Windows/Favoris");
  }
}

TEST(VersLinux, FavorisDuDossierDeLElementLuiMeme) {
  Banc b;
  b.m.fichier("navigateurs/brave/Bookmarks", favoris_avec_lien);
  b.m.element("nav.brave", "Brave", {"navigateurs/brave"});
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_TRUE(fs::is_regular_file(b.h("Migration Windows/Favoris/Brave.html")));
  EXPECT_EQ(detail(*r, "Brave"), "2 lien(s) favori(s) en HTML dans ~/Migration Windows/Favoris");
}

const std::string profiles_ini_windows =
    "[Install308046B0AF4A39CB]\r\nDefault=Profiles/abcd.default-release\r\nLocked=1\r\n\r\n"
    "[Profile0]\r\nName=default-release\r\nIsRelative=1\r\nPath=Profiles/abcd.default-release\r\n\r\n"
    "[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n";

TEST(VersLinux, ProfilFirefox) {
  struct Cas {
    const char* nom;
    bool flatpak;
    fs::path racine;
    bool suivi;
  };
  const Cas cas[] = {
      {"natif", false, ".mozilla/firefox", true},
      {"flatpak", true, ".var/app/org.mozilla.firefox/.mozilla/firefox", false},
  };
  for (const auto& c : cas) {
    Banc b;
    b.m.fichier("navigateurs/firefox/profiles.ini", profiles_ini_windows);
    b.m.fichier("navigateurs/firefox/installs.ini", "[308046B0AF4A39CB]\r\nDefault=Profiles/abcd\r\n");
    b.m.fichier("navigateurs/firefox/Profiles/abcd.default-release/prefs.js", "user_pref();");
    b.m.element("nav.firefox", "Mozilla Firefox", {"navigateurs/firefox"});
    if (c.flatpak) fs::create_directories(b.h(".var/app/org.mozilla.firefox"));
    const fs::path racine = b.h(c.racine.string());
    ecrire_fichier(racine / "ancien.default/prefs.js", "ancien");

    auto r = b.restaurer();
    ASSERT_TRUE(r) << c.nom;
    EXPECT_EQ(lire_fichier(racine / "Profiles/abcd.default-release/prefs.js"), "user_pref();") << c.nom;
    const std::string ini = lire_fichier(racine / "profiles.ini");
    EXPECT_NE(ini.find("Path=Profiles/abcd.default-release"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("[Install"), std::string::npos) << ini;
    EXPECT_FALSE(fs::exists(racine / "installs.ini")) << c.nom;
    EXPECT_FALSE(fs::exists(racine / "ancien.default")) << c.nom;

    std::vector<fs::path> de_cote;
    for (const auto& p : entrees(racine.parent_path()))
      if (p.filename().string().starts_with("firefox.avant-migration-")) de_cote.push_back(p);
    ASSERT_EQ(de_cote.size(), 1u) << c.nom;
    EXPECT_EQ(lire_fichier(de_cote[0] / "ancien.default/prefs.js"), "ancien");
    EXPECT_EQ(detail(*r, "Mozilla Firefox"),
              "3 fichier(s) dans ~/" + c.racine.string() + " ; ancien profil gardé dans " +
                  de_cote[0].filename().string())
        << c.nom;
    EXPECT_EQ(contient(r->a_faire,
                       "Mozilla Firefox : l'installer, le profil restauré sera repris à son premier lancement."),
              c.suivi)
        << c.nom;
  }
}

TEST(VersLinux, ProfilFirefoxSansProfilesIni) {
  Banc b;
  b.m.fichier("navigateurs/librewolf/Profiles/x/prefs.js", "p");
  b.m.element("nav.librewolf", "LibreWolf", {"navigateurs/librewolf"});
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(detail(*r, "LibreWolf"), "1 fichier(s) dans ~/.librewolf (profiles.ini absent)");
}

TEST(VersLinux, Thunderbird) {
  for (bool ancien : {false, true}) {
    Banc b;
    b.m.fichier("courriel/thunderbird/profiles.ini", profiles_ini_windows);
    b.m.fichier("courriel/thunderbird/Profiles/abcd.default-release/prefs.js", "tb");
    b.m.element("courriel.thunderbird", "Thunderbird", {"courriel/thunderbird"});
    if (ancien) ecrire_fichier(b.h(".thunderbird/vieux/prefs.js"), "vieux");
    auto r = b.restaurer();
    ASSERT_TRUE(r);
    EXPECT_EQ(lire_fichier(b.h(".thunderbird/Profiles/abcd.default-release/prefs.js")), "tb");
    EXPECT_EQ(detail(*r, "Thunderbird"),
              std::string("2 fichier(s) dans ~/.thunderbird") + (ancien ? " (ancien profil mis de côté)" : ""));
    EXPECT_FALSE(fs::exists(b.h(".thunderbird/vieux")));
  }
}

// An earlier profile that cannot be set aside is neither restored into nor touched: the line says so.
TEST(VersLinux, ProfilQuiNePeutEtreMisDeCote) {
  Banc b;
  b.m.fichier("courriel/thunderbird/profiles.ini", profiles_ini_windows);
  b.m.fichier("courriel/thunderbird/Profiles/abcd.default-release/prefs.js", "tb");
  b.m.element("courriel.thunderbird", "Thunderbird", {"courriel/thunderbird"});
  ecrire_fichier(b.h(".thunderbird/profiles.ini"), "le sien");
  kvt_test::bloquer_mise_de_cote(b.h(".thunderbird"));
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  const ElementFait* f = ligne(*r, "Thunderbird");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->echec);
  EXPECT_EQ(f->detail, "non restauré : l'ancien profil ~/.thunderbird n'a pas pu être mis de côté");
  EXPECT_EQ(lire_fichier(b.h(".thunderbird/profiles.ini")), "le sien");
  EXPECT_FALSE(fs::exists(b.h(".thunderbird/Profiles")));
}

// A profile that could not be copied at all (a full disk) after the earlier one was set aside: the failed
// line still says where the earlier profile went, since the program now opens on an empty one.
TEST(VersLinux, ProfilNonCopieDitOuEstLAncien) {
  struct Cas {
    const char* nom;
    std::string id, titre, source, disque, racine;
    std::string note;  // what the line ends with, the set-aside folder's name as "{}"
  };
  const Cas cas[] = {
      {"Firefox", "nav.firefox", "Mozilla Firefox", "navigateurs/firefox", ".mozilla", ".mozilla/firefox",
       " ; ancien profil gardé dans {}"},
      {"Thunderbird", "courriel.thunderbird", "Thunderbird", "courriel/thunderbird", "snap/thunderbird/common",
       "snap/thunderbird/common/.thunderbird", " (ancien profil mis de côté)"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b;
    b.m.fichier(c.source + "/profiles.ini", profiles_ini_windows);
    b.m.fichier(c.source + "/Profiles/abcd.default-release/prefs.js", std::string(5000, 'p'));
    b.m.element(c.id, c.titre, {c.source});
    // The earlier profile fills its disk: nothing more fits beside it.
    fs::create_directories(b.h(c.disque));
    kvt_test::PetitDisque disque(b.h(c.disque), 2 * 4096);
    ASSERT_TRUE(disque.pret);
    const fs::path racine = b.h(c.racine);
    ecrire_fichier(racine / "ancien.default/prefs.js", std::string(8000, 'a'));

    auto r = b.restaurer();
    ASSERT_TRUE(r);
    std::vector<fs::path> de_cote;
    for (const auto& p : entrees(racine.parent_path()))
      if (p.filename().string().starts_with(racine.filename().string() + ".avant-migration-")) de_cote.push_back(p);
    ASSERT_EQ(de_cote.size(), 1u);
    EXPECT_EQ(lire_fichier(de_cote[0] / "ancien.default/prefs.js"), std::string(8000, 'a'));
    const ElementFait* f = ligne(*r, c.titre);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->echec);
    EXPECT_TRUE(f->detail.starts_with("non restauré : ")) << f->detail;
    EXPECT_NE(f->detail.find(erreur_systeme(ENOSPC)), std::string::npos) << f->detail;
    std::string note = c.note;
    if (auto p = note.find("{}"); p != std::string::npos) note.replace(p, 2, de_cote[0].filename().string());
    EXPECT_TRUE(f->detail.ends_with(note)) << f->detail;
  }
}

TEST(VersLinux, OutlookEtReadpst) {
  const std::string suivi_converti =
      "Courriels Outlook : dans Thunderbird, module ImportExportTools NG > Importer un dossier mbox, depuis "
      "~/Migration Windows/Outlook/Pour Thunderbird (mbox).";
  const std::string suivi_pst_utils =
      "Courriels Outlook (.pst) : installer « pst-utils » (readpst) puis relancer la restauration de cet élément "
      "pour les convertir, ou les ouvrir avec Outlook sur le web.";
  struct Cas {
    const char* nom;
    bool readpst;
    int code;
    int code_vieux;  // readpst's for ancien/Vieux.PST
    std::string detail;
    std::vector<std::string> suivi;
  };
  const Cas cas[] = {
      {"converti", true, 0, 0, "3 fichier(s) dans ~/Migration Windows/Outlook ; 2 converti(s) pour Thunderbird",
       {suivi_converti}},
      // The mail of the one not converted is not among what is imported: it is named.
      {"un sur deux", true, 0, 1, "3 fichier(s) dans ~/Migration Windows/Outlook ; 1 converti(s) pour Thunderbird",
       {suivi_converti, "Courriels Outlook non convertis pour Thunderbird : ancien/Vieux.PST (dans "
                        "~/Migration Windows/Outlook ; les ouvrir avec Outlook sur le web)."}},
      {"refusé", true, 1, 1, "3 fichier(s) dans ~/Migration Windows/Outlook", {suivi_pst_utils}},
      {"absent", false, 0, 0, "3 fichier(s) dans ~/Migration Windows/Outlook", {suivi_pst_utils}},
  };
  for (const auto& c : cas) {
    Banc b;
    std::optional<VariableTemporaire> sans_faux;
    if (!c.readpst) sans_faux.emplace("PATH", b.temp.chemin.string());
    ecrire_fichier(b.sorties / "readpst.code", std::to_string(c.code));
    ecrire_fichier(b.sorties / "readpst.code.Vieux.PST", std::to_string(c.code_vieux));
    b.m.fichier("courriel/outlook/Archive.pst", "pst1");
    b.m.fichier("courriel/outlook/ancien/Vieux.PST", "pst2");
    b.m.fichier("courriel/outlook/notes.txt", "txt");
    b.m.element("courriel.outlook", "Outlook", {"courriel/outlook"});
    auto r = b.restaurer();
    ASSERT_TRUE(r) << c.nom;
    EXPECT_EQ(detail(*r, "Outlook (.pst)"), c.detail) << c.nom;
    EXPECT_EQ(r->a_faire, c.suivi) << c.nom;
    const fs::path o = b.h("Migration Windows/Outlook");
    EXPECT_EQ(lire_fichier(o / "Archive.pst"), "pst1");
    if (c.readpst) {
      const auto appels = b.faux.appels();
      EXPECT_TRUE(contient(appels, "readpst|-q|-r|-o|" + (o / "Pour Thunderbird (mbox)/Archive").string() + "|" +
                                       (o / "Archive.pst").string()))
          << c.nom;
      EXPECT_TRUE(contient(appels, "readpst|-q|-r|-o|" + (o / "Pour Thunderbird (mbox)/ancien/Vieux").string() +
                                       "|" + (o / "ancien/Vieux.PST").string()))
          << c.nom;
      EXPECT_EQ(commencant_par(appels, "readpst|"), 2u) << c.nom;
    }
    if (c.code == 0 && c.readpst) {
      EXPECT_TRUE(fs::is_regular_file(o / "Pour Thunderbird (mbox)/Archive/Boîte de réception.mbox"));
    }
  }
}

TEST(VersLinux, CopiesSimplesEtPolices) {
  Banc b;
  b.m.fichier("courriel/ost/boite.ost", "ost");
  b.m.element("courriel.ost", "OST", {"courriel/ost"});
  b.m.fichier("courriel/signatures/Pro.htm", "sig");
  b.m.fichier("courriel/signatures/Pro.txt", "sig");
  b.m.element("courriel.signatures", "Signatures", {"courriel/signatures"});
  b.m.fichier("office/uproof/CUSTOM.DIC", "mots");
  b.m.fichier("office/proof/autre.dic", "mots2");
  b.m.element("office.dictionnaire", "Dictionnaire", {"office/uproof", "office/proof"});
  b.m.fichier("office/modeles/Normal.dotm", "dotm");
  b.m.element("office.modeles", "Modèles", {"office/modeles"});
  b.m.fichier("office/polices/belle.ttf", "ttf");
  b.m.fichier("office/polices/grasse.otf", "otf");
  b.m.element("office.polices", "Polices", {"office/polices"});
  b.m.element("reglages.logiciels", "Logiciels", {"reglages/logiciels.json"});

  auto r = b.restaurer();
  ASSERT_TRUE(r);
  const std::vector<ElementFait> attendus = {
      {"Outlook (.ost, secours)", "1 fichier(s) dans ~/Migration Windows/Outlook/Copie de secours (OST)"},
      {"Signatures Outlook", "2 fichier(s) dans ~/Migration Windows/Outlook/Signatures"},
      {"Dictionnaire personnel", "2 fichier(s) dans ~/Migration Windows/Dictionnaire personnel"},
      {"Modèles Office", "1 fichier(s) dans ~/Migration Windows/Modèles Office (s'ouvrent avec LibreOffice)"},
      {"Polices", "2 police(s) installée(s)"},
  };
  EXPECT_EQ(r->faits, attendus);
  EXPECT_EQ(lire_fichier(b.h(".local/share/fonts/Windows/belle.ttf")), "ttf");
  EXPECT_EQ(lire_fichier(b.h("Migration Windows/Dictionnaire personnel/autre.dic")), "mots2");
  EXPECT_TRUE(contient(b.faux.appels(), "fc-cache|-f|" + b.h(".local/share/fonts/Windows").string()));

  // Nothing copied the second time: the font cache is left alone.
  fs::remove(b.faux.fichier_journal());
  auto encore = b.restaurer();
  ASSERT_TRUE(encore);
  EXPECT_EQ(detail(*encore, "Polices"), "0 police(s) installée(s)");
  EXPECT_EQ(commencant_par(b.faux.appels(), "fc-cache|"), 0u);
}

TEST(VersLinux, ComptesAuditEtFondDEcran) {
  struct Cas {
    const char* nom;
    int code_gsettings;
    std::string fond;
  };
  const Cas cas[] = {
      {"appliqué", 0, "appliqué"},
      {"refusé", 1, "copié dans ~/Pictures/Fond d'écran (migration)"},
  };
  for (const auto& c : cas) {
    Banc b;
    ecrire_fichier(b.sorties / "gsettings.code", std::to_string(c.code_gsettings));
    b.m.fichier("reglages/comptes-courriel.json",
                R"([{"profil":"Outlook","nom":"Pro","courriel":"a@b.fr","genre":"IMAP","serveur":"imap.b.fr"},
                    ["Outlook","Perso","c@d.fr","POP","pop.d.fr"]])");
    b.m.element("courriel.comptes", "Comptes", {"reglages/comptes-courriel.json"});
    b.m.fichier("Passage a Linux - audit.html", "<html>audit</html>");
    b.m.element("reglages.auditlinux", "Audit Linux", {"Passage a Linux - audit.html"});
    b.m.fichier("reglages/fond/fond_ecran.jpg", "image");
    b.m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});

    auto r = b.restaurer();
    ASSERT_TRUE(r) << c.nom;
    ASSERT_EQ(r->comptes.size(), 2u);
    EXPECT_EQ(r->comptes[1].courriel, "c@d.fr");
    EXPECT_EQ(detail(*r, "Comptes de courriel"), "2 compte(s), liste au rapport");
    EXPECT_TRUE(contient(r->a_faire, "Thunderbird : ajouter les comptes de la liste du rapport (adresse et mot de "
                                     "passe suffisent le plus souvent)."));
    EXPECT_EQ(detail(*r, "Audit Linux"), "rapport copié dans ~/Migration Windows");
    EXPECT_EQ(lire_fichier(b.h("Migration Windows/Passage à Linux - audit.html")), "<html>audit</html>");
    const fs::path image = b.h("Pictures/Fond d'écran (migration)/fond_ecran.jpg");
    EXPECT_EQ(lire_fichier(image), "image");
    EXPECT_EQ(detail(*r, "Fond d'écran"), c.fond) << c.nom;
    EXPECT_TRUE(contient(b.faux.appels(), "gsettings|set|org.gnome.desktop.background|picture-uri|file://" +
                                              image.string()));
  }
}

// A wallpaper whose bytes are not those of the capture is listed among the damaged files, as every copied
// file is, and the element counts as not restored.
TEST(VersLinux, FondDEcranAbimeListe) {
  for (const bool abime : {true, false}) {
    SCOPED_TRACE(abime);
    Banc b;
    b.m.fichier("reglages/fond/fond_ecran.jpg", "image", abime ? std::optional(std::string(64, '0')) : std::nullopt);
    b.m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
    auto r = b.restaurer();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->abimes, abime ? std::vector<std::string>{"reglages/fond/fond_ecran.jpg"} : std::vector<std::string>{});
    EXPECT_EQ(r->elements_non_restaures, abime ? 1u : 0u);
    EXPECT_EQ(lire_fichier(b.h("Pictures/Fond d'écran (migration)/fond_ecran.jpg")), "image");
  }
}

// Only a regular file of the migration folder becomes the wallpaper: a link (to a secret of this PC),
// a pipe or a folder reads "non copié" with a journal line, and nothing lands in the home.
TEST(VersLinux, FondDEcranQuiNEstPasUnFichier) {
  struct Cas {
    const char* nom;
    std::function<void(const fs::path& image, const fs::path& secret)> poser;
    std::string raison;
  };
  const std::vector<Cas> cas = {
      {"lien vers un secret", [](const fs::path& i, const fs::path& s) { fs::create_symlink(s, i); },
       "lien symbolique refusé"},
      {"tube nommé", [](const fs::path& i, const fs::path&) { ASSERT_EQ(::mkfifo(i.c_str(), 0600), 0); },
       "pas un fichier ordinaire"},
      {"dossier", [](const fs::path& i, const fs::path&) { fs::create_directories(i / "dedans"); },
       erreur_systeme(EISDIR)},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b;
    DossierTemporaire ailleurs;
    ecrire_fichier(ailleurs / "shadow", "root:secret");
    fs::create_directories(b.m / "reglages/fond");
    c.poser(b.m / "reglages/fond/fond_ecran.jpg", ailleurs / "shadow");
    b.m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
    auto r = b.restaurer();
    ASSERT_TRUE(r);
    EXPECT_EQ(detail(*r, "Fond d'écran"), "non copié");
    EXPECT_EQ(r->journal, std::vector<std::string>{(b.m / "reglages/fond/fond_ecran.jpg").string() + " : " + c.raison});
    EXPECT_FALSE(fs::exists(fs::symlink_status(b.h("Pictures/Fond d'écran (migration)/fond_ecran.jpg"))));
    EXPECT_EQ(commencant_par(b.faux.appels(), "gsettings|"), 0u);
    EXPECT_EQ(lire_fichier(ailleurs / "shadow"), "root:secret");
  }
}

// A folder of the migration folder that is a link, or lies below one, leads out of it (to a secret of this
// PC, another user's browser): the wallpaper and the bookmarks are not taken from there, their line fails
// and the journal names the link.
TEST(VersLinux, FondEtFavorisDerriereUnLien) {
  struct Cas {
    const char* lien;  // in the migration folder
    const char* vers;  // the folder elsewhere it leads to
    const char* titre;
    std::string detail;
  };
  const std::vector<Cas> cas = {
      {"reglages/fond", "fond", "Fond d'écran", "non copié"},
      {"reglages", "", "Fond d'écran", "non copié"},
      {"navigateurs/chrome", "chrome", "Google Chrome", "non restauré : {} : lien symbolique ignoré"},
      {"navigateurs", "", "Google Chrome", "non restauré : {} : lien symbolique ignoré"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.lien);
    Banc b;
    DossierTemporaire ailleurs;
    ecrire_fichier(ailleurs / "fond/id_rsa", "cle privee");
    ecrire_fichier(ailleurs / "chrome/Default/Bookmarks", favoris_avec_lien);
    b.m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
    b.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
    b.m.ecrire();
    fs::create_directories((b.m / c.lien).parent_path());
    fs::create_directory_symlink(ailleurs / c.vers, b.m / c.lien);

    auto r = b.restaurer();
    ASSERT_TRUE(r);
    const std::string lien = (b.m / c.lien).string();
    EXPECT_EQ(detail(*r, c.titre), fmt::format(fmt::runtime(c.detail), lien));
    EXPECT_EQ(r->journal, std::vector<std::string>{lien + " : lien symbolique ignoré"});
    EXPECT_FALSE(fs::exists(b.h("Pictures")));
    EXPECT_FALSE(fs::exists(b.h("Migration Windows/Favoris")));
    EXPECT_EQ(commencant_par(b.faux.appels(), "gsettings|"), 0u);
  }
}

TEST(VersLinux, SansComptesNiPageNiImage) {
  Banc b;
  b.m.element("courriel.comptes", "Comptes");
  b.m.element("reglages.auditlinux", "Audit Linux");
  b.m.element("reglages.fond", "Fond d'écran");
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->faits, (std::vector<ElementFait>{{"Comptes de courriel", "0 compte(s), liste au rapport"}}));
  EXPECT_TRUE(r->a_faire.empty());
}

TEST(VersLinux, WifiSansCode) {
  Banc b;
  b.m.scelle("secrets/wifi/Wi-Fi-Maison.xml.chiffre", code, "<WLANProfile/>");
  b.m.element("reglages.wifi", "Wi-Fi", {"secrets/wifi"});
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(detail(*r, "Réseaux Wi-Fi"), "non restaurés (code de protection manquant)");
  EXPECT_EQ(r->a_faire,
            (std::vector<std::string>{"Réseaux Wi-Fi : code de protection non fourni, à ajouter à la main."}));
  EXPECT_EQ(commencant_par(b.faux.appels(), "nmcli|"), 0u);

  // An empty code counts as none.
  auto vide = b.restaurer(std::string());
  ASSERT_TRUE(vide);
  EXPECT_EQ(detail(*vide, "Réseaux Wi-Fi"), "non restaurés (code de protection manquant)");
}

TEST(VersLinux, WifiAvecCode) {
  Banc b;
  const std::string profil =
      "<WLANProfile><name>Maison</name><SSIDConfig><SSID><name>Maison</name></SSID></SSIDConfig>"
      "<MSM><security><authEncryption><authentication>WPA2PSK</authentication></authEncryption>"
      "<sharedKey><keyMaterial>motdepasse123</keyMaterial></sharedKey></security></MSM></WLANProfile>";
  b.m.scelle("secrets/wifi/Wi-Fi-Maison.xml.chiffre", code, profil);
  b.m.element("reglages.wifi", "Wi-Fi", {"secrets/wifi"});
  auto r = b.restaurer(code);
  ASSERT_TRUE(r);
  EXPECT_NE(detail(*r, "Réseaux Wi-Fi").find("Maison"), std::string::npos) << detail(*r, "Réseaux Wi-Fi");
  for (const auto& appel : b.faux.appels()) EXPECT_EQ(appel.find("motdepasse123"), std::string::npos) << appel;

  // With a code but no Wi-Fi folder at all.
  Banc sans;
  sans.m.element("reglages.wifi", "Wi-Fi");
  auto r2 = sans.restaurer(code);
  ASSERT_TRUE(r2);
  EXPECT_EQ(detail(*r2, "Réseaux Wi-Fi"), "aucun réseau dans le dossier de migration");
  EXPECT_TRUE(r2->a_faire.empty());
}

TEST(VersLinux, Imprimantes) {
  Banc b;
  b.m.fichier("reglages/imprimantes.json", R"([{"nom":"Bureau","ip":"192.0.2.10","defaut":true}])");
  b.m.element("reglages.imprimantes", "Imprimantes", {"reglages/imprimantes.json"});
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(detail(*r, "Imprimantes"), "1 ajoutée(s) sur 1 : Bureau");
  EXPECT_EQ(commencant_par(b.faux.appels(), "lpadmin|"), 1u);
}

// An element id that the manifest repeats (a crafted folder holds tens of thousands of them) is restored
// once, with one follow-up line: its programs are not run again for every copy.
TEST(VersLinux, ElementRepeteRestaureUneFois) {
  Banc b;
  b.m.fichier("reglages/imprimantes.json", R"([{"nom":"Bureau","ip":"192.0.2.10"}])");
  for (int i = 0; i < 3; ++i) b.m.element("reglages.imprimantes", "Imprimantes", {"reglages/imprimantes.json"});
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(detail(*r, "Imprimantes"), "1 ajoutée(s) sur 1 : Bureau");
  EXPECT_EQ(r->faits.size(), 1u);
  EXPECT_EQ(commencant_par(b.faux.appels(), "lpadmin|"), 1u);
  EXPECT_EQ(r->a_faire,
            std::vector<std::string>{"Élément « Imprimantes » en double dans le dossier de migration : restauré une "
                                     "seule fois."});
}

const std::string csv_chrome = "name,url,username,password\nex,https://example.org,moi,secret\n";
const std::string suivi_import =
    "Mots de passe des sites : les importer dans le navigateur (Firefox : about:logins > ⋯ > Importer depuis un "
    "fichier ; Chrome : Gestionnaire de mots de passe > Paramètres > Importer), puis effacer les fichiers.";

TEST(VersLinux, MotsDePasseDansUnDossierPrive) {
  Banc b;
  b.m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code, csv_chrome);
  b.m.scelle("secrets/motsdepasse/firefox.csv.chiffre", code, "url,username,password\n");
  b.m.manifeste.mots_de_passe = {"chrome", "firefox", "edge"};  // edge's file is missing
  auto r = b.restaurer(code);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->mots_de_passe.size(), 2u);
  const fs::path dossier = r->mots_de_passe[0].chemin.parent_path();
  EXPECT_EQ(dossier.parent_path(), b.temp.chemin);
  EXPECT_TRUE(dossier.filename().string().starts_with("Korvanet-mots-de-passe-"));
  EXPECT_EQ(dossier.filename().string().size(), std::string("Korvanet-mots-de-passe-").size() + 6);
  EXPECT_EQ(kvt_test::mode_de(dossier), 0700u);
  EXPECT_EQ(r->mots_de_passe[0].navigateur, "chrome");
  EXPECT_EQ(r->mots_de_passe[0].chemin, dossier / "Mots de passe Google Chrome.csv");
  EXPECT_EQ(r->mots_de_passe[1].chemin, dossier / "Mots de passe Mozilla Firefox.csv");
  EXPECT_EQ(lire_fichier(r->mots_de_passe[0].chemin), csv_chrome);
  for (const auto& f : r->mots_de_passe) EXPECT_EQ(kvt_test::mode_de(f.chemin), 0600u);
  EXPECT_EQ(r->a_faire, std::vector<std::string>{suivi_import});
  ASSERT_EQ(r->journal.size(), 1u);
  EXPECT_TRUE(r->journal[0].starts_with("Mots de passe edge : No such file or directory (os error 2)"))
      << r->journal[0];
}

TEST(VersLinux, MotsDePasseRefuses) {
  struct Cas {
    const char* nom;
    std::optional<std::string> code;
    std::vector<std::string> cles;
    bool tmpdir_inutilisable;
    std::vector<std::string> a_faire;
    std::vector<std::string> journal;
  };
  const Cas cas[] = {
      {"sans code", std::nullopt, {"chrome"}, false,
       {"Mots de passe des sites : code de protection non fourni, import impossible."}, {}},
      {"liste vide avec code", code, {}, false, {}, {}},
      {"liste vide sans code", std::nullopt, {}, false, {}, {}},
      {"mauvais code", "000000", {"chrome"}, false, {}, {"Mots de passe chrome : code de protection incorrect"}},
      {"dossier impossible", code, {"chrome"}, true, {"DOSSIER"}, {}},
  };
  for (const auto& c : cas) {
    Banc b;
    b.m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code, csv_chrome);
    b.m.manifeste.mots_de_passe = c.cles;
    std::optional<VariableTemporaire> tmpdir;
    if (c.tmpdir_inutilisable) tmpdir.emplace("TMPDIR", (b.temp / "absent/encore").string());
    auto r = b.restaurer(c.code);
    ASSERT_TRUE(r) << c.nom;
    EXPECT_TRUE(r->mots_de_passe.empty()) << c.nom;
    EXPECT_EQ(r->journal, c.journal) << c.nom;
    if (c.tmpdir_inutilisable) {
      ASSERT_EQ(r->a_faire.size(), 1u);
      EXPECT_TRUE(r->a_faire[0].starts_with("Mots de passe des sites : rien n'a été déchiffré, le dossier protégé "
                                            "n'a pas pu être créé (Impossible de créer "))
          << r->a_faire[0];
    } else {
      EXPECT_EQ(r->a_faire, c.a_faire) << c.nom;
    }
    // No decrypted file and no folder left behind.
    EXPECT_TRUE(entrees(b.temp.chemin).empty()) << c.nom;
  }
}

TEST(VersLinux, ManifesteVerifie) {
  Banc b;
  b.m.fichier("fichiers/Documents/a.txt", "a");
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  b.m.element("autre.evasion", "Évasion", {"../../etc"}, "D:\\Evasion");
  b.m.element("fichiers...", "Points", {"fichiers/.."});
  b.m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code, csv_chrome);
  b.m.manifeste.mots_de_passe = {"../chrome"};
  auto r = b.restaurer(code);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->faits,
            (std::vector<ElementFait>{{"Fichiers — Documents", "1 fichier(s) copié(s) dans ~/Documents"}}));
  ASSERT_EQ(r->a_faire.size(), 3u);
  EXPECT_TRUE(r->a_faire[0].starts_with("Élément « Évasion » non restauré : dossier de migration invalide"))
      << r->a_faire[0];
  EXPECT_TRUE(r->a_faire[1].starts_with("Élément « Points » non restauré")) << r->a_faire[1];
  EXPECT_TRUE(r->a_faire[2].starts_with("Mots de passe « ../chrome » non déchiffrés")) << r->a_faire[2];
  EXPECT_TRUE(r->mots_de_passe.empty());
  EXPECT_FALSE(fs::exists(b.maison.chemin.parent_path() / "etc"));
}

TEST(VersLinux, FichiersAbimes) {
  Banc b;
  b.m.fichier("fichiers/Documents/bon.txt", "bon");
  b.m.fichier("fichiers/Documents/mauvais.txt", "mauvais", std::string(64, '0'));
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->abimes, std::vector<std::string>{"fichiers/Documents/mauvais.txt"});
  EXPECT_EQ(detail(*r, "Fichiers — Documents"), "2 fichier(s) copié(s) dans ~/Documents");
}

// What became of each element: a failure with nothing of it restored, a failure with part of it restored,
// or restored; and the text of the first failure.
TEST(VersLinux, ElementsNonRestaures) {
  struct Cas {
    const char* nom;
    std::function<void(Banc&)> preparer;
    bool maison_impossible;
    std::size_t elements, non_restaures, incomplets;
    std::string debut_premier_echec;  // empty: no failure
    bool echec_du_journal = true;     // the first failure is a file the copy left out
  };
  const Cas cas[] = {
      {"maison impossible à écrire", [](Banc&) {}, true, 3, 2, 0, "maison"},
      // A setting that fails only on its own line counts as an element not restored.
      {"fond d'écran sans dossier où aller",
       [](Banc& b) {
         b.m.fichier("reglages/fond/fond_ecran.jpg", "image");
         b.m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
         ecrire_fichier(b.h("Pictures/Fond d'écran (migration)"), "à moi");
       },
       false, 4, 1, 0, "Fond d'écran : non restauré : ", false},
      {"Documents pris par un fichier", [](Banc& b) { ecrire_fichier(b.h("Documents"), "à moi"); }, false, 3, 1, 0,
       "Documents"},
      {"un fichier abîmé",
       [](Banc& b) { b.m.fichier("fichiers/Images/mauvais.jpg", "mauvais", std::string(64, '0')); }, false, 3, 0, 1,
       "mauvais.jpg : copie abîmée"},
      {"tout en place", [](Banc&) {}, false, 3, 0, 0, ""},
  };
  for (const auto& c : cas) {
    Banc b;
    b.m.fichier("fichiers/Documents/a.txt", "a");
    b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
    b.m.fichier("fichiers/Images/b.jpg", "b");
    b.m.element("fichiers.Images", "Images", {"fichiers/Images"});
    b.m.element("courriel.comptes", "Comptes");
    c.preparer(b);
    b.m.ecrire();
    ecrire_fichier(b.temp / "fichier", "pas un dossier");
    const fs::path maison = c.maison_impossible ? b.temp / "fichier" / "maison" : b.maison.chemin;
    auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), maison, std::nullopt, b.progression);
    ASSERT_TRUE(r) << c.nom;
    EXPECT_EQ(r->elements, c.elements) << c.nom;
    EXPECT_EQ(r->elements_non_restaures, c.non_restaures) << c.nom;
    EXPECT_EQ(r->elements_incomplets, c.incomplets) << c.nom;
    if (c.debut_premier_echec.empty()) {
      EXPECT_FALSE(r->premier_echec) << c.nom << ": " << r->premier_echec.value_or("");
    } else {
      ASSERT_TRUE(r->premier_echec) << c.nom;
      EXPECT_NE(r->premier_echec->find(c.debut_premier_echec), std::string::npos) << c.nom << ": " << *r->premier_echec;
      if (!r->journal.empty() && c.incomplets == 0 && c.echec_du_journal) {
        EXPECT_EQ(*r->premier_echec, r->journal.front()) << c.nom;
      }
    }
  }
  // Restored again: every file is already there, nothing fails.
  Banc b;
  b.m.fichier("fichiers/Documents/a.txt", "a");
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  ASSERT_TRUE(b.restaurer());
  auto encore = b.restaurer();
  ASSERT_TRUE(encore);
  EXPECT_EQ(encore->elements, 1u);
  EXPECT_EQ(encore->elements_non_restaures + encore->elements_incomplets, 0u);
}

TEST(VersLinux, Annulation) {
  // A cancel raised before a copy: no record at all, not even the lines already made.
  Banc b;
  b.m.element("courriel.comptes", "Comptes");
  b.m.fichier("fichiers/Documents/a.txt", "a");
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  b.progression.annuler.store(true);
  EXPECT_FALSE(b.restaurer());
  EXPECT_FALSE(fs::exists(b.h("Documents/a.txt")));

  // Also when no element copies anything: a cancelled restore never passes for a finished one.
  Banc sans_copie;
  sans_copie.m.element("courriel.comptes", "Comptes");
  sans_copie.progression.annuler.store(true);
  EXPECT_FALSE(sans_copie.restaurer());
  Banc vide;
  vide.progression.annuler.store(true);
  EXPECT_FALSE(vide.restaurer(code, std::vector<std::string>{}));
}

TEST(VersLinux, OrdreEtIdsInconnus) {
  Banc b;
  b.m.fichier("fichiers/Musique/m.mp3", "m");
  b.m.element("reglages.logiciels", "Logiciels");
  b.m.element("appdata.L.Bar", "Bar");
  b.m.element("fichiers.Musique", "Musique", {"fichiers/Musique"});
  b.m.element("nav.inconnu", "Inconnu", {"navigateurs/inconnu"});
  b.m.element("courriel.comptes", "Comptes");
  auto r = b.restaurer(std::nullopt, std::vector<std::string>{"courriel.comptes", "appdata.L.Bar", "fichiers.Musique",
                                                              "nav.inconnu", "reglages.logiciels", "absent"});
  ASSERT_TRUE(r);
  std::vector<std::string> titres;
  for (const auto& f : r->faits) titres.push_back(f.titre);
  EXPECT_EQ(titres, (std::vector<std::string>{"Fichiers — Musique", "Comptes de courriel",
                                              "Propre à Windows, non restauré"}));
  EXPECT_EQ(b.progression.etape.lire(), "Comptes");
}

}  // namespace

namespace {

std::string wifi_ouvert(const std::string& nom) {
  return "<WLANProfile><name>" + nom + "</name><SSIDConfig><SSID><name>" + nom +
         "</name></SSID></SSIDConfig><MSM><security><authEncryption><authentication>open</authentication>"
         "</authEncryption></security></MSM></WLANProfile>";
}

// Every file under a folder whose name ends with ".kvtpart", links not followed.
std::vector<fs::path> partiels_sous(const fs::path& dossier) {
  std::vector<fs::path> r;
  for (const auto& e : fs::recursive_directory_iterator(dossier))
    if (e.path().filename().string().ends_with(".kvtpart")) r.push_back(e.path());
  return r;
}

struct stat etat_de(const fs::path& chemin) {
  struct stat s {};
  EXPECT_EQ(::lstat(chemin.c_str(), &s), 0) << chemin;
  return s;
}

}  // namespace

// "Annuler" while a step runs one program per item (a network, a printer, a mailbox, the font cache): the
// step stops before its next item, the restore ends without a record, and the elements after it are left.
TEST(VersLinux, AnnulerPendantUnReglageArreteLaRestauration) {
  struct Cas {
    const char* nom;
    std::string programme;  // held at its first call while the cancel is raised
    std::function<void(MigrationEssai&)> preparer;
    std::string appel;  // the calls counted: one item only was handled
  };
  const std::vector<Cas> cas = {
      {"Wi-Fi", "nmcli",
       [](MigrationEssai& m) {
         for (const char* n : {"Un", "Deux", "Trois"}) m.fichier(std::string("reglages/wifi/Wi-Fi-") + n + ".xml", wifi_ouvert(n));
         m.element("reglages.wifi", "Wi-Fi", {"reglages/wifi"});
       },
       "nmcli|connection|add|"},
      {"imprimantes", "lpadmin",
       [](MigrationEssai& m) {
         m.fichier("reglages/imprimantes.json", R"([{"nom":"A","ip":"192.0.2.1"},{"nom":"B","ip":"192.0.2.2"},
                                                   {"nom":"C","ip":"192.0.2.3"}])");
         m.element("reglages.imprimantes", "Imprimantes", {"reglages/imprimantes.json"});
       },
       "lpadmin|"},
      {"courriels Outlook", "readpst",
       [](MigrationEssai& m) {
         m.fichier("courriel/outlook/a.pst", "pst a");
         m.fichier("courriel/outlook/b.pst", "pst b");
         m.element("courriel.outlook", "Outlook", {"courriel/outlook"});
       },
       "readpst|"},
      {"polices", "fc-cache",
       [](MigrationEssai& m) {
         m.fichier("office/polices/Belle.ttf", "ttf");
         m.element("office.polices", "Polices", {"office/polices"});
       },
       "fc-cache|"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b;
    c.preparer(b.m);
    b.m.fichier("fichiers/Documents/apres.txt", "après");
    b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
    kvt_test::ProgrammeRetenu retenu(c.programme);
    std::thread annulation = retenu.lever_a_l_appel(b.progression.annuler);
    auto r = b.restaurer();
    annulation.join();
    EXPECT_FALSE(r);
    EXPECT_EQ(commencant_par(b.faux.appels(), c.appel), 1u);
    EXPECT_FALSE(fs::exists(b.h("Documents/apres.txt")));
  }
}

// A destination that cannot take an element says so on its line, with the system's reason, and the line is
// marked failed: never "0 fichier(s)", "aucun favori trouvé" or "rapport copié" alone.
TEST(VersLinux, DestinationImpossibleDiteSurLaLigne) {
  const std::string pas_un_dossier = erreur_systeme(ENOTDIR);
  struct Cas {
    const char* nom;
    std::function<void(Banc&)> preparer;  // the element, and a file where a folder of the home should be
    std::string titre;
    std::string detail;  // what the line begins with; "{h}" is the home
    bool echec;
  };
  const std::vector<Cas> cas = {
      {"dossier personnel qui est un fichier",
       [](Banc& b) {
         ecrire_fichier(b.h("Documents"), "un fichier");
         b.m.fichier("fichiers/Documents/a.txt", "a");
         b.m.fichier("fichiers/Documents/sous/b.txt", "b");
         b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
       },
       "Fichiers — Documents", "non restauré : {h}/Documents", true},
      {"favoris sans dossier possible",
       [](Banc& b) {
         ecrire_fichier(b.h("Migration Windows"), "un fichier");
         b.m.fichier("navigateurs/chrome/Default/Bookmarks", favoris_avec_lien);
         b.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
       },
       "Google Chrome", "non restauré : {h}/Migration Windows", true},
      {"profil Firefox sous un fichier",
       [](Banc& b) {
         ecrire_fichier(b.h(".mozilla"), "un fichier");
         b.m.fichier("navigateurs/firefox/profiles.ini", profiles_ini_windows);
         b.m.element("nav.firefox", "Mozilla Firefox", {"navigateurs/firefox"});
       },
       "Mozilla Firefox", "non restauré : {h}/.mozilla/firefox", true},
      {"page d'audit",
       [](Banc& b) {
         ecrire_fichier(b.h("Migration Windows"), "un fichier");
         b.m.fichier("Passage a Linux - audit.html", "<html/>");
         b.m.element("reglages.auditlinux", "Audit Linux", {"Passage a Linux - audit.html"});
       },
       "Audit Linux", "non restauré : Impossible de créer {h}/Migration Windows", true},
      {"fond d'écran",
       [](Banc& b) {
         ecrire_fichier(b.h("Pictures"), "un fichier");
         b.m.fichier("reglages/fond/fond.jpg", "image");
         b.m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
       },
       "Fond d'écran", "non restauré : Impossible de créer {h}/Pictures", true},
      {"une partie seulement",
       [](Banc& b) {
         ecrire_fichier(b.h(".local/share/fonts/Windows/sous"), "un fichier");
         b.m.fichier("office/polices/Belle.ttf", "ttf");
         b.m.fichier("office/polices/sous/Fine.otf", "otf");
         b.m.element("office.polices", "Polices", {"office/polices"});
       },
       "Polices", "1 police(s) installée(s) ; 1 fichier(s) non restauré(s) : {h}/.local/share/fonts/Windows/sous",
       false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b;
    c.preparer(b);
    auto r = b.restaurer();
    ASSERT_TRUE(r);
    const ElementFait* f = ligne(*r, c.titre);
    ASSERT_TRUE(f);
    std::string debut = c.detail;
    debut.replace(debut.find("{h}"), 3, b.maison.chemin.string());
    EXPECT_TRUE(f->detail.starts_with(debut)) << f->detail;
    EXPECT_NE(f->detail.find(pas_un_dossier), std::string::npos) << f->detail;
    EXPECT_EQ(f->echec, c.echec);
    EXPECT_FALSE(r->journal.empty());
    for (const auto& l : r->a_faire) EXPECT_EQ(l.find("importer les favoris"), std::string::npos) << l;
  }
}

// Written as the home's owner, a folder of the home that the owner cannot write into is refused by the
// system, and the line gives that reason.
TEST(VersLinux, DossierRefuseDitLaVraieRaison) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour restaurer dans la maison d'un autre";
  Banc b;
  const fs::path h = b.h("marie");
  fs::create_directories(h / "Documents");  // left to root, the program's user
  ASSERT_EQ(::chown(h.c_str(), 54321, 54321), 0);
  b.m.fichier("fichiers/Documents/a.txt", "a");
  b.m.fichier("fichiers/Documents/sous/b.txt", "b");
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  b.m.ecrire();
  auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), h, std::nullopt, b.progression);
  ASSERT_TRUE(r);
  const std::string ligne_documents = detail(*r, "Fichiers — Documents");
  EXPECT_TRUE(ligne_documents.starts_with("non restauré : " + (h / "Documents").string())) << ligne_documents;
  EXPECT_NE(ligne_documents.find(erreur_systeme(EACCES)), std::string::npos) << ligne_documents;
  EXPECT_EQ(ligne_documents.find(erreur_systeme(ENOENT)), std::string::npos) << ligne_documents;
  EXPECT_TRUE(fs::is_empty(h / "Documents"));
}

// Files copied from a migration folder without a readable controle.json could not be checked: the
// technician is told to look at them.
TEST(VersLinux, SansControleLisibleLesFichiersSontAVerifier) {
  struct Cas {
    const char* nom;
    std::optional<std::string> controle;  // absent: no controle.json at all
    bool avec_fichiers;
    bool suivi;
  };
  const std::vector<Cas> cas = {
      {"absent", std::nullopt, true, true},
      {"illisible", std::string("{\"fichiers/Documents/a.txt\": "), true, true},
      {"lisible", std::string(), true, false},
      {"rien de copié", std::nullopt, false, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b;
    if (c.avec_fichiers) {
      b.m.fichier("fichiers/Documents/a.txt", "a");
      b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
    } else {
      b.m.element("courriel.comptes", "Comptes");
    }
    b.m.ecrire();
    if (!c.controle)
      fs::remove(b.m / "controle.json");
    else if (!c.controle->empty())
      ecrire_fichier(b.m / "controle.json", *c.controle);
    auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), b.maison.chemin, std::nullopt,
                                  b.progression);
    ASSERT_TRUE(r);
    EXPECT_EQ(contient(r->a_faire, std::string(texte_sans_controle)), c.suivi);
  }
}

// Run as root into another user's home: what the restore makes there belongs to that user, and a link of
// the home is followed only into a folder of that user (a folder of the user on another disk still works).
TEST(VersLinux, MaisonDUnAutreUtilisateur) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour restaurer dans la maison d'un autre";
  constexpr uid_t marie = 54321;
  constexpr gid_t groupe = 54321;
  DossierTemporaire ouverts;  // in the shared temporary folder, not in the bench's own
  Banc b;
  // readpst runs as marie: a copy of the fake that she can reach, wherever this tree lies.
  for (const char* nom : {"readpst", "_journal.sh"}) fs::copy_file(kvt_test::dossier_faux() / nom, ouverts / nom);
  fs::permissions(ouverts.chemin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  const auto programmes = fixer_dossiers_programmes({ouverts.chemin, kvt_test::dossier_faux()});
  DossierTemporaire ailleurs;
  const fs::path h = b.h("marie");
  const fs::path secret = ailleurs / "secret";    // root's own, closed
  const fs::path public_ = ailleurs / "public";   // root's, open to all
  const fs::path disque = ailleurs / "disque";    // marie's, on "another disk"
  fs::create_directories(h);
  fs::create_directories(secret);
  fs::create_directories(public_);
  fs::create_directories(disque);
  fs::permissions(secret, fs::perms::owner_all);
  fs::permissions(public_, fs::perms::all);
  ASSERT_EQ(::chown(h.c_str(), marie, groupe), 0);
  ASSERT_EQ(::chown(disque.c_str(), marie, groupe), 0);
  fs::create_directory_symlink(secret, h / "Documents");
  fs::create_directory_symlink(disque, h / "Pictures");
  fs::create_directory_symlink(public_, h / "Videos");
  fs::create_directory_symlink(secret, h / ".thunderbird");
  for (const fs::path& lien : {h / "Documents", h / "Pictures", h / "Videos", h / ".thunderbird"})
    ASSERT_EQ(::lchown(lien.c_str(), marie, groupe), 0);

  b.m.fichier("fichiers/Documents/a.txt", "a");
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  b.m.fichier("fichiers/Images/vacances/p.jpg", "jpeg");
  b.m.element("fichiers.Images", "Images", {"fichiers/Images"});
  b.m.fichier("fichiers/Vidéos/v.mkv", "mkv");
  b.m.element("fichiers.Vidéos", "Vidéos", {"fichiers/Vidéos"});
  b.m.fichier("fichiers/Musique/album/x.mp3", "mp3");
  b.m.element("fichiers.Musique", "Musique", {"fichiers/Musique"});
  b.m.fichier("courriel/thunderbird/profiles.ini", profiles_ini_windows);
  b.m.element("courriel.thunderbird", "Thunderbird", {"courriel/thunderbird"});
  b.m.fichier("navigateurs/chrome/Default/Bookmarks", favoris_avec_lien);
  b.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
  b.m.fichier("reglages/fond/fond.jpg", "image");
  b.m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
  b.m.fichier("Passage a Linux - audit.html", "<html/>");
  b.m.element("reglages.auditlinux", "Audit Linux", {"Passage a Linux - audit.html"});
  b.m.fichier("courriel/outlook/boite.pst", "pst");
  b.m.element("courriel.outlook", "Outlook", {"courriel/outlook"});
  b.m.ecrire();
  auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), h, std::nullopt, b.progression);
  ASSERT_TRUE(r);

  // Nothing was written into root's folders, nothing of them was moved.
  EXPECT_TRUE(fs::is_empty(secret));
  EXPECT_TRUE(fs::is_empty(public_));
  EXPECT_EQ(entrees(ailleurs.chemin), (std::vector<fs::path>{disque, public_, secret}));
  for (const char* titre : {"Fichiers — Documents", "Fichiers — Vidéos", "Thunderbird"}) {
    const ElementFait* f = ligne(*r, titre);
    ASSERT_TRUE(f) << titre;
    EXPECT_TRUE(f->echec) << titre;
    EXPECT_NE(f->detail.find("qui n'appartient pas au propriétaire de la maison : non suivi"), std::string::npos)
        << f->detail;
  }
  // Into marie's own folder through her link, and everything made belongs to her.
  EXPECT_EQ(lire_fichier(disque / "vacances/p.jpg"), "jpeg");
  EXPECT_EQ(detail(*r, "Fichiers — Images"), "1 fichier(s) copié(s) dans ~/Pictures");
  EXPECT_EQ(lire_fichier(h / "Music/album/x.mp3"), "mp3");
  std::vector<fs::path> faits;
  for (const auto& e : fs::recursive_directory_iterator(h)) faits.push_back(e.path());
  for (const auto& e : fs::recursive_directory_iterator(disque)) faits.push_back(e.path());
  EXPECT_GE(faits.size(), 15u);
  for (const auto& p : faits) {
    const struct stat s = etat_de(p);
    EXPECT_EQ(s.st_uid, marie) << p;
    EXPECT_EQ(s.st_gid, groupe) << p;
  }
  EXPECT_TRUE(fs::exists(h / "Migration Windows/Favoris/Google Chrome - Default.html"));
  EXPECT_TRUE(fs::exists(disque / "Fond d'écran (migration)/fond.jpg"));
  EXPECT_TRUE(fs::exists(h / "Migration Windows/Outlook/Pour Thunderbird (mbox)/boite/Boîte de réception.mbox"));
}

// A restore killed in the middle of a file left partial files in the home: restoring the same folder again
// removes them, also where no copy of this run lands (a free name no longer needed, a profile set aside),
// and the new record does not speak of them.
TEST(VersLinux, PartielsDUneRestaurationInterrompueRetires) {
  Banc b;
  b.m.fichier("fichiers/Documents/rapport.pdf", "rapport");
  b.m.fichier("fichiers/Documents/Photos/img.jpg", "jpeg");
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  b.m.fichier("courriel/thunderbird/profiles.ini", profiles_ini_windows);
  b.m.fichier("courriel/thunderbird/Profiles/x/Mail/Inbox", "courriels");
  b.m.element("courriel.thunderbird", "Thunderbird", {"courriel/thunderbird"});
  // What the killed run left: its rapport went to a free name beside the user's own rapport.pdf, since
  // removed; the mailbox was being copied.
  ecrire_fichier(b.h("Documents/rapport (migré).pdf.kvtpart"), "rapp");
  ecrire_fichier(b.h("Documents/Photos/img.jpg.kvtpart"), "jp");
  ecrire_fichier(b.h(".thunderbird/profiles.ini"), profiles_ini_windows);
  ecrire_fichier(b.h(".thunderbird/Profiles/x/Mail/Inbox.kvtpart"), "cour");

  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(partiels_sous(b.maison.chemin), std::vector<fs::path>{});
  EXPECT_EQ(lire_fichier(b.h("Documents/rapport.pdf")), "rapport");
  EXPECT_EQ(lire_fichier(b.h("Documents/Photos/img.jpg")), "jpeg");
  EXPECT_EQ(lire_fichier(b.h(".thunderbird/Profiles/x/Mail/Inbox")), "courriels");
  for (const auto& f : r->faits) EXPECT_EQ(f.detail.find(".kvtpart"), std::string::npos) << f.detail;
  EXPECT_TRUE(r->journal.empty());
  EXPECT_TRUE(r->abimes.empty());
}

// A disk that fills up while a bookmark page is written: the page that did not fit is not left truncated under
// its name in the folder that the follow-up line sends the technician to import from.
TEST(VersLinux, PageDeFavorisQuiNeTientPasSurLeDisque) {
  Banc b;
  b.m.fichier("navigateurs/chrome/Default/Bookmarks", favoris_avec_lien);
  std::string gros = R"({"roots":{"bookmark_bar":{"type":"folder","name":"Barre","children":[)";
  for (int i = 0; i < 2000; ++i)
    gros += fmt::format(R"({}{{"type":"url","name":"Lien {}","url":"https://example.org/{}"}})", i ? "," : "", i, i);
  gros += "]}}}";
  b.m.fichier("navigateurs/chrome/Profile 1/Bookmarks", gros);
  b.m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
  // The base folder is a disk of two pages: the first page fits, the second does not.
  fs::create_directories(b.h("Migration Windows"));
  kvt_test::PetitDisque disque(b.h("Migration Windows"), 2 * 4096);
  ASSERT_TRUE(disque.pret);

  auto r = b.restaurer();
  ASSERT_TRUE(r);
  const std::string d = detail(*r, "Google Chrome");
  EXPECT_NE(d.find("1 page(s) non écrite(s)"), std::string::npos) << d;
  EXPECT_NE(d.find(erreur_systeme(ENOSPC)), std::string::npos) << d;
  EXPECT_EQ(entrees(b.h("Migration Windows/Favoris")),
            std::vector<fs::path>{b.h("Migration Windows/Favoris/Google Chrome - Default.html")});
}

namespace {
// Run as root into another user's home, the conversion of a .pst follows a link of the home only into a
// folder of that user: readpst never writes into a folder of root through the user's link.
TEST(VersLinux, ConversionPstNeSuitPasUnLienVersAutrui) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour restaurer dans la maison d'un autre";
  constexpr uid_t marie = 54321;
  constexpr gid_t groupe = 54321;
  Banc b;
  ecrire_fichier(b.sorties / "readpst.code", "0");
  DossierTemporaire ailleurs;
  const fs::path h = b.h("marie");
  const fs::path secret = ailleurs / "secret";  // root's own, closed
  const fs::path mbox = h / "Migration Windows/Outlook/Pour Thunderbird (mbox)";
  fs::create_directories(mbox);
  fs::create_directories(secret);
  fs::permissions(secret, fs::perms::owner_all);
  for (const fs::path& d : {h, h / "Migration Windows", h / "Migration Windows/Outlook", mbox})
    ASSERT_EQ(::chown(d.c_str(), marie, groupe), 0);
  fs::create_directory_symlink(secret, mbox / "boite");
  ASSERT_EQ(::lchown((mbox / "boite").c_str(), marie, groupe), 0);

  b.m.fichier("courriel/outlook/boite.pst", "pst");
  b.m.element("courriel.outlook", "Outlook", {"courriel/outlook"});
  b.m.ecrire();
  auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), h, std::nullopt, b.progression);
  ASSERT_TRUE(r);
  EXPECT_TRUE(fs::is_empty(secret));
  EXPECT_EQ(lire_fichier(h / "Migration Windows/Outlook/boite.pst"), "pst");
  // Nothing converted: the technician is told to convert it by hand.
  EXPECT_EQ(detail(*r, "Outlook (.pst)"), "1 fichier(s) dans ~/Migration Windows/Outlook");
}
}  // namespace

namespace {

// Debian installs Firefox as "firefox-esr" only (no program named "firefox"): the restored profile is the one it
// opens, and the follow-up must not tell the technician to install Firefox.
TEST(VersLinux, FirefoxEsrInstalleNEstPasAInstaller) {
  Banc b;
  DossierTemporaire programmes;
  ecrire_fichier(programmes / "firefox-esr", "#!/bin/sh\n");
  fs::permissions(programmes / "firefox-esr", fs::perms::owner_all);
  VariableTemporaire path("PATH", programmes.chemin.string() + ":" + std::string(std::getenv("PATH")));
  b.m.fichier("navigateurs/firefox/profiles.ini", profiles_ini_windows);
  b.m.fichier("navigateurs/firefox/Profiles/abcd.default-release/prefs.js", "user_pref();");
  b.m.element("nav.firefox", "Mozilla Firefox", {"navigateurs/firefox"});
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(lire_fichier(b.h(".mozilla/firefox/Profiles/abcd.default-release/prefs.js")), "user_pref();");
  EXPECT_FALSE(contient(r->a_faire,
                        "Mozilla Firefox : l'installer, le profil restauré sera repris à son premier lancement."));
}

// The personal folders of a home whose name is not UTF-8 are restored into that home, never into a new
// folder beside it named with replacement characters.
TEST(VersLinux, MaisonAuNomNonUtf8) {
  Banc b;
  const fs::path h = b.maison / std::string("j\xE9r\xF4me");
  ecrire_fichier(h / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
  b.m.fichier("fichiers/Bureau/note.txt", "note");
  b.m.element("fichiers.Bureau", "Bureau", {"fichiers/Bureau"});
  b.m.ecrire();
  auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), h, std::nullopt, b.progression);
  ASSERT_TRUE(r);
  EXPECT_EQ(lire_fichier(h / "Bureau/note.txt"), "note");
  EXPECT_EQ(entrees(b.maison.chemin), std::vector<fs::path>{h});
  EXPECT_EQ(detail(*r, "Fichiers — Bureau"), "1 fichier(s) copié(s) dans ~/Bureau");
}

}  // namespace

namespace {

}  // namespace

// A mail or browser profile restored into a home that others may cross (the usual 0755 home and umask 022)
// stays the customer's alone, as the mail and browser programs keep their own profiles.
TEST(VersLinux, ProfilsRestauresFermesAuxAutresUtilisateurs) {
  kvt_test::MasqueCreation masque(022);
  Banc b;
  fs::permissions(b.maison.chemin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  b.m.fichier("courriel/thunderbird/profiles.ini", profiles_ini_windows);
  b.m.fichier("courriel/thunderbird/Profiles/abcd.default-release/Mail/Local Folders/Inbox", "From: banque");
  b.m.element("courriel.thunderbird", "Thunderbird", {"courriel/thunderbird"});
  b.m.fichier("navigateurs/firefox/profiles.ini", profiles_ini_windows);
  b.m.fichier("navigateurs/firefox/Profiles/abcd.default-release/logins.json", "{\"logins\":[]}");
  b.m.fichier("navigateurs/firefox/Profiles/abcd.default-release/key4.db", "cle");
  b.m.element("nav.firefox", "Mozilla Firefox", {"navigateurs/firefox"});
  // The customer's own Thunderbird had made its folder private; it is set aside by the restore.
  ecrire_fichier(b.h(".thunderbird/vieux/prefs.js"), "vieux");
  fs::permissions(b.h(".thunderbird"), fs::perms::owner_all);

  auto r = b.restaurer();
  ASSERT_TRUE(r);
  for (const char* rel : {".thunderbird/Profiles/abcd.default-release/Mail/Local Folders/Inbox",
                          ".mozilla/firefox/Profiles/abcd.default-release/logins.json",
                          ".mozilla/firefox/Profiles/abcd.default-release/key4.db"}) {
    ASSERT_TRUE(fs::exists(b.h(rel))) << rel;
    EXPECT_FALSE(kvt_test::lisible_par_autrui(b.maison.chemin, b.h(rel))) << rel;
  }
}

// The Outlook mail (data files, offline copies, what readpst makes of them) is the customer's alone too.
TEST(VersLinux, CourrielOutlookFermeAuxAutresUtilisateurs) {
  kvt_test::MasqueCreation masque(022);
  Banc b;
  fs::permissions(b.maison.chemin, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  b.m.fichier("courriel/outlook/boite.pst", "pst");
  b.m.element("courriel.outlook", "Outlook", {"courriel/outlook"});
  b.m.fichier("courriel/ost/hors-ligne.ost", "ost");
  b.m.element("courriel.ost", "Outlook (.ost)", {"courriel/ost"});
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  for (const char* rel : {"Migration Windows/Outlook/boite.pst",
                          "Migration Windows/Outlook/Copie de secours (OST)/hors-ligne.ost"}) {
    ASSERT_TRUE(fs::exists(b.h(rel))) << rel;
    EXPECT_FALSE(kvt_test::lisible_par_autrui(b.maison.chemin, b.h(rel))) << rel;
  }
}

// Run as root into another user's home: the wallpaper is set in that user's own session, by the desktop's
// tool run as them (root's settings are not theirs). Without a session of theirs nothing is set, and the line
// says where the image is.
TEST(VersLinux, FondDEcranDansLaSessionDuProprietaire) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour restaurer dans la maison d'un autre";
  constexpr uid_t marie = 54321;
  constexpr gid_t groupe = 54322;
  for (const bool session : {false, true}) {
    Banc b;
    DossierTemporaire bin, traces, sessions;
    fs::permissions(traces.chemin, fs::perms::all);
    // Who runs the tool, with which groups, HOME and bus, and its arguments.
    ecrire_fichier(bin / "gsettings", "#!/bin/sh\necho \"$(id -u) $(id -G) $HOME $DBUS_SESSION_BUS_ADDRESS $*\" "
                                      ">> \"" + (traces / "gsettings.log").string() + "\"\n");
    fs::permissions(bin / "gsettings", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    VariableTemporaire path("PATH", bin.chemin.string() + ":" + std::getenv("PATH"));
    auto programmes = fixer_dossiers_programmes({bin.chemin, kvt_test::dossier_faux()});
    auto garde_sessions = fixer_dossier_sessions(sessions.chemin);
    const fs::path bus = sessions / std::to_string(marie) / "bus";
    if (session) {
      fs::create_directories(bus.parent_path());
      ASSERT_EQ(::chown(bus.parent_path().c_str(), marie, groupe), 0);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_un adresse{};
      adresse.sun_family = AF_UNIX;
      const std::string texte_bus = bus.string();
      ASSERT_LT(texte_bus.size(), sizeof adresse.sun_path);
      std::copy(texte_bus.begin(), texte_bus.end(), adresse.sun_path);
      ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse), 0);
      ::close(fd);
      ASSERT_EQ(::chown(bus.c_str(), marie, groupe), 0);
    }
    const fs::path h = b.h("marie");
    fs::create_directories(h);
    ASSERT_EQ(::chown(h.c_str(), marie, groupe), 0);
    b.m.fichier("reglages/fond/fond.jpg", "image");
    b.m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
    b.m.ecrire();
    auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), h, std::nullopt, b.progression);
    ASSERT_TRUE(r);

    const fs::path image = h / "Pictures/Fond d'écran (migration)/fond.jpg";
    EXPECT_EQ(lire_fichier(image), "image");
    EXPECT_EQ(etat_de(image).st_uid, marie);
    std::vector<std::string> appels;
    if (std::ifstream f(traces / "gsettings.log"); f)
      for (std::string l; std::getline(f, l);) appels.push_back(l);
    if (!session) {
      EXPECT_EQ(detail(*r, "Fond d'écran"), "copié dans ~/Pictures/Fond d'écran (migration)");
      EXPECT_EQ(appels, std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(detail(*r, "Fond d'écran"), "appliqué");
    const std::string debut = fmt::format("{} {} {} unix:path={} set org.gnome.desktop.background ", marie, groupe,
                                          h.string(), bus.string());
    EXPECT_EQ(appels, (std::vector<std::string>{debut + "picture-uri file://" + image.string(),
                                                debut + "picture-uri-dark file://" + image.string()}));
  }
}

// Run as root into another user's home, readpst runs as that user: a link that the user left in the folder of
// a conversion never lets it write into a file of root.
TEST(VersLinux, ConversionPstParLeProprietaire) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour restaurer dans la maison d'un autre";
  constexpr uid_t marie = 54321;
  constexpr gid_t groupe = 54322;
  Banc b;
  ecrire_fichier(b.sorties / "readpst.code", "0");
  DossierTemporaire ailleurs;
  const fs::path secret = ailleurs / "secret.txt";  // root's own
  ecrire_fichier(secret, "à root");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const fs::path h = b.h("marie");
  const fs::path boite = h / "Migration Windows/Outlook/Pour Thunderbird (mbox)/boite";
  fs::create_directories(boite);
  for (fs::path d = boite; d != b.maison.chemin; d = d.parent_path()) ASSERT_EQ(::chown(d.c_str(), marie, groupe), 0);
  fs::create_symlink(secret, boite / "Boîte de réception.mbox");
  ASSERT_EQ(::lchown((boite / "Boîte de réception.mbox").c_str(), marie, groupe), 0);

  b.m.fichier("courriel/outlook/boite.pst", "pst");
  b.m.element("courriel.outlook", "Outlook", {"courriel/outlook"});
  b.m.ecrire();
  auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), h, std::nullopt, b.progression);
  ASSERT_TRUE(r);
  EXPECT_EQ(lire_fichier(secret), "à root");
  EXPECT_EQ(lire_fichier(h / "Migration Windows/Outlook/boite.pst"), "pst");
}

// Run as root into another user's home, the font cache is rebuilt by that user: the fonts of the migration
// folder are read with the user's rights only, never parsed as root.
TEST(VersLinux, CacheDesPolicesParLeProprietaire) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour restaurer dans la maison d'un autre";
  constexpr uid_t marie = 54321;
  constexpr gid_t groupe = 54322;
  Banc b;
  DossierTemporaire bin, traces;
  fs::permissions(traces.chemin, fs::perms::all);
  ecrire_fichier(bin / "fc-cache",
                 "#!/bin/sh\necho \"$(id -u) $*\" >> \"" + (traces / "fc-cache.log").string() + "\"\n");
  fs::permissions(bin / "fc-cache", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  VariableTemporaire path("PATH", bin.chemin.string() + ":" + std::getenv("PATH"));
  auto programmes = fixer_dossiers_programmes({bin.chemin, kvt_test::dossier_faux()});
  const fs::path h = b.h("marie");
  fs::create_directories(h);
  ASSERT_EQ(::chown(h.c_str(), marie, groupe), 0);
  b.m.fichier("office/polices/arial.ttf", "police");
  b.m.element("office.polices", "Polices", {"office/polices"});
  b.m.ecrire();
  auto r = restaurer_vers_linux(b.m.dossier.chemin, b.m.manifeste, b.m.ids(), h, std::nullopt, b.progression);
  ASSERT_TRUE(r);
  const fs::path polices = h / ".local/share/fonts/Windows";
  EXPECT_EQ(lire_fichier(polices / "arial.ttf"), "police");
  EXPECT_EQ(detail(*r, "Polices"), "1 police(s) installée(s)");
  EXPECT_EQ(lire_fichier(traces / "fc-cache.log"), fmt::format("{} -f {}\n", marie, polices.string()));
}

// The manifest counts files that the migration folder no longer holds (a folder left behind in a copy by
// hand, lost on the way): the element is not restored, and says so, never "0 fichier(s) copié(s)".
TEST(VersLinux, FichiersCapturesAbsentsDuDossier) {
  Banc b;
  b.m.element("fichiers.Documents", "Documents", {"fichiers/Documents"}).fichiers = 3;
  b.m.element("office.modeles", "Modèles", {"office/modeles"}).fichiers = 1;
  b.m.element("courriel.thunderbird", "Thunderbird", {"courriel/thunderbird"}).fichiers = 2;
  b.m.element("courriel.outlook", "Outlook", {"courriel/outlook"}).fichiers = 1;
  // Nothing captured, nothing to restore: no failure.
  b.m.element("fichiers.Musique", "Musique", {"fichiers/Musique"});
  // Files already in place count as there.
  b.m.fichier("fichiers/Images/p.jpg", "jpeg");
  b.m.element("fichiers.Images", "Images", {"fichiers/Images"}).fichiers = 1;
  ecrire_fichier(b.h(".thunderbird/profiles.ini"), "[General]\n");
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  r = b.restaurer();
  ASSERT_TRUE(r);

  struct Cas {
    std::string titre;
    std::string detail;
    bool echec;
  };
  const Cas cas[] = {
      {"Fichiers — Documents", "non restauré : 3 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Modèles Office", "non restauré : 1 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Thunderbird", "non restauré : 2 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Outlook (.pst)", "non restauré : 1 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Fichiers — Musique", "0 fichier(s) copié(s) dans ~/Music", false},
      {"Fichiers — Images", "0 fichier(s) copié(s) dans ~/Pictures", false},
  };
  for (const auto& c : cas) {
    const ElementFait* f = ligne(*r, c.titre);
    ASSERT_TRUE(f) << c.titre;
    EXPECT_EQ(f->detail, c.detail) << c.titre;
    EXPECT_EQ(f->echec, c.echec) << c.titre;
  }
  EXPECT_EQ(r->elements_non_restaures, 4u);
  // No mail to convert: no advice about converting it.
  EXPECT_EQ(commencant_par(r->a_faire, "Courriels Outlook"), 0u);
  // The profile of the home was not set aside for nothing.
  EXPECT_EQ(lire_fichier(b.h(".thunderbird/profiles.ini")), "[General]\n");
}

// Settings whose captured files are missing from the migration folder are not restored, and say so, never
// a count of nothing nor no line at all; settings of which nothing was captured keep their usual line.
TEST(VersLinux, ReglagesCapturesAbsentsDuDossier) {
  struct Cas {
    std::string id, chemin, titre;
    std::uint64_t fichiers;
    std::optional<std::string> code_saisi;
    std::string detail;  // "" when the setting gives no line
  };
  const std::string absent = "non restauré : {} fichier(s) capturé(s), absent(s) du dossier de migration";
  const Cas cas[] = {
      {"reglages.wifi", "secrets/wifi", "Réseaux Wi-Fi", 2, code, fmt::format(fmt::runtime(absent), 2)},
      {"reglages.imprimantes", "reglages/imprimantes.json", "Imprimantes", 1, {}, fmt::format(fmt::runtime(absent), 1)},
      {"reglages.fond", "reglages/fond", "Fond d'écran", 1, {}, fmt::format(fmt::runtime(absent), 1)},
      {"courriel.comptes", "reglages/comptes-courriel.json", "Comptes de courriel", 1, {},
       fmt::format(fmt::runtime(absent), 1)},
      {"reglages.wifi", "secrets/wifi", "Réseaux Wi-Fi", 0, code, "0 réseau(x)"},
      {"courriel.comptes", "reglages/comptes-courriel.json", "Comptes de courriel", 0, {},
       "0 compte(s), liste au rapport"},
      {"reglages.fond", "reglages/fond", "Fond d'écran", 0, {}, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.id + " " + std::to_string(c.fichiers));
    Banc b;
    b.m.element(c.id, c.titre, {c.chemin}).fichiers = c.fichiers;
    // An empty folder holds none of them either.
    fs::create_directories(b.m.dossier / "secrets/wifi");
    fs::create_directories(b.m.dossier / "reglages/fond");
    auto r = b.restaurer(c.code_saisi);
    ASSERT_TRUE(r);
    const ElementFait* f = ligne(*r, c.titre);
    if (c.detail.empty()) {
      EXPECT_FALSE(f) << f->detail;
      continue;
    }
    ASSERT_TRUE(f);
    EXPECT_EQ(f->detail, c.detail);
    EXPECT_EQ(f->echec, c.fichiers > 0);
    EXPECT_EQ(r->elements_non_restaures, c.fichiers > 0 ? 1u : 0u);
  }
}

// A profile folder of the migration folder that is a link (out of it) is never restored: the profile of
// the home is not set aside for it.
TEST(VersLinux, ProfilDuDossierEnLienLaisseLeProfilDeLaMaison) {
  Banc b;
  DossierTemporaire ailleurs;
  ecrire_fichier(ailleurs / "profiles.ini", profiles_ini_windows);
  b.m.element("courriel.thunderbird", "Thunderbird", {"courriel/thunderbird"});
  b.m.element("nav.firefox", "Firefox", {"navigateurs/firefox"});
  fs::create_directories(b.m / "courriel");
  fs::create_directories(b.m / "navigateurs");
  fs::create_directory_symlink(ailleurs.chemin, b.m / "courriel/thunderbird");
  fs::create_directory_symlink(ailleurs.chemin, b.m / "navigateurs/firefox");
  ecrire_fichier(b.h(".thunderbird/profiles.ini"), "[General]\n");
  ecrire_fichier(b.h(".mozilla/firefox/profiles.ini"), "[General]\n");
  auto r = b.restaurer();
  ASSERT_TRUE(r);
  EXPECT_EQ(lire_fichier(b.h(".thunderbird/profiles.ini")), "[General]\n");
  EXPECT_EQ(lire_fichier(b.h(".mozilla/firefox/profiles.ini")), "[General]\n");
  EXPECT_EQ(entrees(b.maison.chemin), (std::vector<fs::path>{b.h(".mozilla"), b.h(".thunderbird")}));
  for (const char* titre : {"Thunderbird", "Mozilla Firefox"}) {
    const ElementFait* f = ligne(*r, titre);
    ASSERT_TRUE(f) << titre;
    EXPECT_TRUE(f->echec) << titre;
    EXPECT_NE(f->detail.find("lien symbolique ignoré"), std::string::npos) << f->detail;
  }
}
