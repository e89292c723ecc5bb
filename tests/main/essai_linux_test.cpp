/*
 * Tests "--essai-linux", which restores a migration folder into a Linux home and prints a package
 * plan followed by the restore's lines. The pure helpers ids_essai_linux, lignes_plan_essai and
 * lignes_restauration_essai are checked directly. The program itself is then run as a child
 * process over a folder built by remplir_linux, with and without the fake programs on the search
 * path. Each run redirects environment variables such as TMPDIR, HOME, PATH and KVT_TOUT through
 * VariableTemporaire, so that decrypted files, calls to fake tools and the home it writes to can
 * be inspected afterwards.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "main/essai.h"
#include "main/essai_linux.h"
#include "support/migration_essai.h"
#include "support/support.h"

using kvt_test::contient;

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;
using kvt_test::MigrationEssai;
using kvt_test::VariableTemporaire;

namespace {

// remplir_linux seals its secret files with this code and every run passes it to the restore; the
// two must match for the sealed files to open.
const std::string code_linux = "ABCD-2345";

// Only the id is set, since ids_essai_linux is checked here on ids alone.
ManElement element(std::string id) {
  ManElement e;
  e.id = std::move(id);
  return e;
}

// lignes_plan_essai prints these fields differently per list: a native entry with cible "gimp",
// paquet "gimp", libelle "GIMP" becomes "  paquet gimp (GIMP) pour " followed by the windows text.
EntreePlan entree(std::string cible, std::string paquet, std::string libelle, std::string windows) {
  EntreePlan e;
  e.cible = std::move(cible);
  e.paquet = std::move(paquet);
  e.libelle = std::move(libelle);
  e.windows = std::move(windows);
  return e;
}


// Runs the program itself with "--essai-linux" and the arguments.
struct EssaiLinux {
  int code = -1;
  std::vector<std::string> lignes;
};
// The "--essai-linux" prefix is added here, so callers pass only the folder, the home and an
// optional code.
EssaiLinux essai_linux(const std::vector<std::string>& arguments) {
  std::vector<std::string> tout{"--essai-linux"};
  tout.insert(tout.end(), arguments.begin(), arguments.end());
  auto e = kvt_test::executer_programme(tout);
  return {e.code, e.lignes()};
}

// A Chrome Bookmarks file with exactly one link, which is why the restore reports "1 lien(s)
// favori(s)".
const std::string favoris = R"({"roots":{"bookmark_bar":{"type":"folder","name":"Barre","children":[
  {"type":"url","name":"Exemple","url":"https://example.org/"}]}}})";

// The key "cle-du-wifi" must never appear in any recorded call to a fake program; AvecLesFaux
// checks every call for it.
const std::string profil_wifi_linux =
    "<WLANProfile><name>Maison</name><SSIDConfig><SSID><name>Maison</name></SSID></SSIDConfig>"
    "<MSM><security><authEncryption><authentication>WPA2PSK</authentication></authEncryption>"
    "<sharedKey><keyMaterial>cle-du-wifi</keyMaterial></sharedKey></security></MSM></WLANProfile>";

// A migration folder as a capture leaves it, with the saved audit's software list.
void remplir_linux(MigrationEssai& m) {
  m.fichier("fichiers/Documents/lettre.txt", "Bonjour");
  m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  m.fichier("navigateurs/chrome/Default/Bookmarks", favoris);
  m.element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
  m.scelle("secrets/wifi/Wi-Fi-Maison.xml.chiffre", code_linux, profil_wifi_linux);
  m.element("reglages.wifi", "Réseaux Wi-Fi", {"secrets/wifi"});
  m.fichier("reglages/imprimantes.json", R"([{"nom":"Bureau","ip":"192.0.2.10","defaut":false}])");
  m.element("reglages.imprimantes", "Imprimantes", {"reglages/imprimantes.json"});
  m.fichier("reglages/fond/fond_ecran.png", "png");
  m.element("reglages.fond", "Fond d'écran", {"reglages/fond"});
  m.fichier("office/polices/belle.ttf", "ttf");
  m.element("office.polices", "Polices", {"office/polices"});
  m.fichier("appdata/roaming/Jeu/jeu.ini", "x");
  m.element("appdata.R.Jeu", "Jeu", {"appdata/roaming/Jeu"});
  m.fichier("reglages/audit-linux.json", R"({"verdict":"ok","logiciels":[
    {"windows":"VLC media player","verdict":"equivalent","cibles":[{"kind":"natif","id":"vlc","label":"VLC"}],"note":""},
    {"windows":"GIMP 2.10","verdict":"equivalent","cibles":[{"kind":"natif","id":"gimp","label":"GIMP"}],"note":""}
  ]})");
  m.element("reglages.logiciels", "Logiciels", {"reglages/audit-linux.json"});
  m.scelle("secrets/motsdepasse/chrome.csv.chiffre", code_linux,
           "name,url,username,password\nb,https://b,moi,secret\n");
  // Names the browser whose sealed password file the restore decrypts.
  m.manifeste.mots_de_passe = {"chrome"};
  // m.temoin gets the same code as the sealed files.
  m.temoin(code_linux);
  m.ecrire();
}

// Keeps the matching lines in their original order; it is used both on output lines (two-space
// indent) and on fake calls ("nmcli|" prefix).
std::vector<std::string> commencant_par(const std::vector<std::string>& lignes, const std::string& debut) {
  std::vector<std::string> r;
  for (const auto& l : lignes)
    if (l.starts_with(debut)) r.push_back(l);
  return r;
}

// Folders of decrypted site-password files in the temporary folder.
std::size_t dossiers_mots_de_passe(const fs::path& temp) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(temp))
    if (e.path().filename().string().starts_with("Korvanet-mots-de-passe-")) ++n;
  return n;
}

// Expected first line: an empty family prints "None", otherwise "Some(\"debian\")". For example,
// {"Linux", ""} with "[]" gives "Distribution : Linux (None) ; déjà installés : []".
std::string tete(const DistributionLinux& d, const std::string& installes) {
  return fmt::format("Distribution : {} ({}) ; déjà installés : {}", d.nom,
                     d.famille.empty() ? "None" : "Some(\"" + d.famille + "\")", installes);
}

}  // namespace

TEST(EssaiLinux, IdsSelonKvtTout) {
  const std::vector<ManElement> elements = {element("fichiers.Documents"), element("reglages.wifi"),
                                            element("office.polices"),     element("reglages.imprimantes"),
                                            element("reglages.fond"),      element("appdata.R.Jeu"),
                                            element("reglages.fondu")};
  // Without KVT_TOUT, the settings ids (wifi, polices, imprimantes, fond) are dropped.
  // "reglages.fondu" is kept, which shows that the match is on the whole id and not on the prefix
  // "reglages.fond".
  const std::vector<std::string> sans = {"fichiers.Documents", "appdata.R.Jeu", "reglages.fondu"};
  std::vector<std::string> tous;
  for (const auto& e : elements) tous.push_back(e.id);

  struct Cas {
    std::optional<std::string> kvt_tout;
    std::vector<std::string> attendus;
  };
  // Any set value, even an empty one or "0", keeps every id; only an unset variable filters.
  const Cas cas[] = {{std::nullopt, sans}, {"", tous}, {"0", tous}};
  for (const auto& c : cas) {
    VariableTemporaire v("KVT_TOUT", c.kvt_tout);
    EXPECT_EQ(ids_essai_linux(elements), c.attendus) << c.kvt_tout.value_or("(non défini)");
  }
  // An explicit flag decides on its own, whatever the environment holds.
  EXPECT_EQ(ids_essai_linux(elements, false), sans);
  EXPECT_EQ(ids_essai_linux(elements, true), tous);
}

TEST(EssaiLinux, LignesDuPlan) {
  PlanLinux plan;
  plan.distribution = DistributionLinux{"Debian GNU/Linux 13 (trixie)", "debian", true};
  plan.natifs = {entree("gimp", "gimp", "GIMP", "Adobe Photoshop, Paint.NET")};
  plan.flatpaks = {entree("org.videolan.VLC", "", "VLC", "VLC media player")};
  plan.absents_depots = {entree("x", "x", "Outil X", "X Pro")};
  plan.a_telecharger = {entree("steam", "", "Steam", "Steam")};
  plan.deja_fournis = {entree("firefox", "", "Firefox", "Firefox")};
  plan.avec_wine = {entree("wine", "", "Wine", "Vieux jeu")};
  plan.version_web = {entree("office", "", "Microsoft 365 (web)", "Microsoft Office")};
  // An entry with empty fields still prints, with an empty label between the two spaces: "  aucun
  // :  pour Logiciel maison".
  plan.sans_equivalent = {entree("", "", "", "Logiciel maison")};
  // Lines come in the order paquet, flatpak, manuel, introuvable, web, aucun; deja_fournis and
  // avec_wine print nothing, and the installed list is quoted as ["VLC", "7-Zip"].
  EXPECT_EQ(lignes_plan_essai(plan, {"VLC", "7-Zip"}),
            (std::vector<std::string>{
                "Distribution : Debian GNU/Linux 13 (trixie) (Some(\"debian\")) ; déjà installés : [\"VLC\", \"7-Zip\"]",
                "  paquet gimp (GIMP) pour Adobe Photoshop, Paint.NET",
                "  flatpak org.videolan.VLC pour VLC media player",
                "  manuel : Steam pour Steam",
                "  introuvable : Outil X pour X Pro",
                "  web : Microsoft 365 (web) pour Microsoft Office",
                "  aucun :  pour Logiciel maison",
            }));

  PlanLinux inconnu;
  inconnu.distribution = DistributionLinux{"Linux", "", false};
  EXPECT_EQ(lignes_plan_essai(inconnu, {}),
            std::vector<std::string>{"Distribution : Linux (None) ; déjà installés : []"});
}

TEST(EssaiLinux, LignesDeLaRestauration) {
  BilanRestauration b;
  b.faits = {{"Fichiers — Documents", "2 fichier(s) copié(s) dans ~/Documents"}, {"Polices", "0 police(s) installée(s)"}};
  b.a_faire = {"Faire ceci."};
  b.abimes = {"fichiers/Documents/a.txt"};
  // Journal entries are written as quoted strings with escapes: a quote becomes \" and a tab
  // becomes \t.
  b.journal = {"Wi-Fi \"Maison\" : refusé\tdeux"};
  EXPECT_EQ(lignes_restauration_essai(b),
            (std::vector<std::string>{
                "  Fichiers — Documents : 2 fichier(s) copié(s) dans ~/Documents",
                "  Polices : 0 police(s) installée(s)",
                "  À FAIRE : Faire ceci.",
                "  abîmés : [\"fichiers/Documents/a.txt\"] ; erreurs : [\"Wi-Fi \\\"Maison\\\" : refusé\\tdeux\"]",
            }));
  // An empty balance still prints the closing line, with two empty lists.
  EXPECT_EQ(lignes_restauration_essai(BilanRestauration{}), std::vector<std::string>{"  abîmés : [] ; erreurs : []"});
}

TEST(EssaiLinux, AvecLesFaux) {
  const std::string suivi_favoris =
      "  À FAIRE : Google Chrome : importer les favoris de ~/Migration Windows/Favoris (Firefox : Marque-pages > "
      "Gérer > Importer depuis un fichier HTML ; Chrome : Favoris > Importer).";
  const std::string suivi_mots_de_passe =
      "  À FAIRE : Mots de passe des sites : les importer dans le navigateur (Firefox : about:logins > ⋯ > Importer "
      "depuis un fichier ; Chrome : Gestionnaire de mots de passe > Paramètres > Importer), puis effacer les "
      "fichiers.";
  for (bool tout : {false, true}) {
    kvt_test::FauxProgrammes faux;
    DossierTemporaire sorties, temp, maison;
    VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
    VariableTemporaire var_temp("TMPDIR", temp.chemin.string());
    VariableTemporaire bureau("XDG_CURRENT_DESKTOP", "GNOME");
    // An empty value counts as set, as IdsSelonKvtTout shows, so this pass restores every element.
    VariableTemporaire var_tout("KVT_TOUT", tout ? std::optional<std::string>("") : std::nullopt);
    // The fake dpkg-query reports vlc as installed and the fake apt-cache offers a candidate for
    // gimp, so on a Debian-family host the plan lists VLC as already installed and GIMP as a
    // package.
    ecrire_fichier(sorties / "dpkg-query.vlc.txt", "install ok installed");
    ecrire_fichier(sorties / "apt-cache.gimp.txt", "gimp:\n  Installed: (none)\n  Candidate: 2.10.34-1\n");
    MigrationEssai m;
    remplir_linux(m);

    auto e = essai_linux({m.dossier.chemin.string(), maison.chemin.string(), code_linux});
    EXPECT_EQ(e.code, 0);
    ASSERT_FALSE(e.lignes.empty());
    // Detection runs in the test process on the real host, so the detailed plan lines are only
    // checked on the Debian family.
    const DistributionLinux d = detecter_distribution();
    // Flatpak counts as present here with the fakes on the search path; SansLesFaux shows it
    // absent with an empty PATH.
    EXPECT_TRUE(d.flatpak);
    if (d.famille == "debian") {
      EXPECT_EQ(e.lignes[0], tete(d, "[\"VLC\"]"));
      EXPECT_EQ(e.lignes[1], "  paquet gimp (GIMP) pour GIMP 2.10");
    } else {
      EXPECT_TRUE(e.lignes[0].starts_with(tete(d, ""))) << e.lignes[0];
    }

    // Plan lines share the two-space indent with restore lines, so they are removed by their
    // prefixes to leave only the restore lines to compare exactly.
    std::vector<std::string> restauration = commencant_par(e.lignes, "  ");
    restauration.erase(std::remove_if(restauration.begin(), restauration.end(),
                                      [](const std::string& l) {
                                        return l.starts_with("  paquet ") || l.starts_with("  flatpak ") ||
                                               l.starts_with("  introuvable : ") || l.starts_with("  manuel : ");
                                      }),
                       restauration.end());
    std::vector<std::string> attendues = {"  Fichiers — Documents : 1 fichier(s) copié(s) dans ~/Documents",
                                          "  Google Chrome : 1 lien(s) favori(s) en HTML dans ~/Migration "
                                          "Windows/Favoris"};
    // Wi-Fi, printers, wallpaper and fonts are restored only when KVT_TOUT is set.
    if (tout) {
      attendues.push_back("  Réseaux Wi-Fi : 1 réseau(x) : Maison");
      attendues.push_back("  Imprimantes : 1 ajoutée(s) sur 1 : Bureau");
      attendues.push_back("  Fond d'écran : appliqué");
      attendues.push_back("  Polices : 1 police(s) installée(s)");
    }
    attendues.push_back("  Propre à Windows, non restauré : Jeu");
    attendues.push_back(suivi_favoris);
    attendues.push_back(suivi_mots_de_passe);
    attendues.push_back("  abîmés : [] ; erreurs : []");
    EXPECT_EQ(restauration, attendues) << ::testing::PrintToString(e.lignes);

    const auto appels = faux.appels();
    auto appels_de = [&](const std::string& programme) { return commencant_par(appels, programme + "|").size(); };
    // nmcli and gsettings are only required to be called at least once, but lpadmin and fc-cache
    // exactly once each for this folder's single printer and single font folder.
    EXPECT_EQ(appels_de("nmcli") > 0, tout);
    EXPECT_EQ(appels_de("lpadmin"), tout ? 1u : 0u);
    EXPECT_EQ(appels_de("gsettings") > 0, tout);
    EXPECT_EQ(appels_de("fc-cache"), tout ? 1u : 0u);
    for (const auto& a : appels) EXPECT_EQ(a.find("cle-du-wifi"), std::string::npos) << a;
    EXPECT_EQ(fs::exists(maison / ".local/share/fonts/Windows/belle.ttf"), tout);
    EXPECT_EQ(lire_fichier(maison / "Documents/lettre.txt"), "Bonjour");
    // The migration report, with the restore's lines and the package plan.
    const std::string page = lire_fichier(m / "rapport-linux-essai.html");
    EXPECT_TRUE(page.starts_with("<!doctype html>")) << page.substr(0, 40);
    for (const std::string& morceau : {std::string("Client Essai"), std::string("Tech Essai"), std::string("1234"),
                                       std::string("Fichiers — Documents"), "Logiciels sous Linux (" + d.nom + ")"})
      EXPECT_NE(page.find(morceau), std::string::npos) << morceau;
    // The decrypted password file does not outlive the run.
    EXPECT_EQ(dossiers_mots_de_passe(temp.chemin), 0u);
  }
}

TEST(EssaiLinux, SansLesFaux) {
  // Nothing on the search path: no package tool, no NetworkManager, no CUPS, no desktop settings.
  DossierTemporaire vide, sorties, temp, maison, home;
  // A search path pointing at an empty folder leaves no tool to find, so flatpak is absent and, on
  // the Debian family, VLC and GIMP become "introuvable".
  VariableTemporaire path("PATH", vide.chemin.string());
  VariableTemporaire var_home("HOME", home.chemin.string());
  VariableTemporaire var_temp("TMPDIR", temp.chemin.string());
  VariableTemporaire bureau("XDG_CURRENT_DESKTOP", "GNOME");
  // A non-empty value makes the restore attempt every setting, so each one reports its fallback
  // and adds a "À FAIRE" line.
  VariableTemporaire var_tout("KVT_TOUT", "oui");
  MigrationEssai m;
  remplir_linux(m);

  auto e = essai_linux({m.dossier.chemin.string(), maison.chemin.string(), code_linux});
  EXPECT_EQ(e.code, 0);
  ASSERT_FALSE(e.lignes.empty());
  const DistributionLinux d = detecter_distribution();
  EXPECT_FALSE(d.flatpak);
  EXPECT_EQ(e.lignes[0], tete(d, "[]"));
  if (d.famille == "debian") {
    EXPECT_TRUE(contient(e.lignes, "  introuvable : VLC pour VLC media player"));
    EXPECT_TRUE(contient(e.lignes, "  introuvable : GIMP pour GIMP 2.10"));
  }
  for (const auto& l : {
           "  Réseaux Wi-Fi : non restaurés (NetworkManager absent)",
           "  Imprimantes : 0 ajoutée(s) sur 1",
           "  Fond d'écran : copié dans ~/Pictures/Fond d'écran (migration)",
           "  Polices : 1 police(s) installée(s)",
           "  À FAIRE : Réseaux Wi-Fi : NetworkManager (nmcli) absent, réseaux à ajouter à la main.",
           "  À FAIRE : Imprimante « Bureau » : l'ajouter dans les réglages d'impression, adresse 192.0.2.10.",
       })
    EXPECT_TRUE(contient(e.lignes, l)) << l << "\n" << ::testing::PrintToString(e.lignes);
  EXPECT_EQ(e.lignes.back(), "  abîmés : [] ; erreurs : []");
  EXPECT_EQ(dossiers_mots_de_passe(temp.chemin), 0u);
  // The printer's to-do also reaches the report page.
  EXPECT_NE(lire_fichier(m / "rapport-linux-essai.html").find("Imprimante « Bureau »"), std::string::npos);
}

// A folder sits at the report's path, so the page cannot be written; the run still exits 0, prints
// its lines and leaves that folder in place.
TEST(EssaiLinux, RapportImpossibleAEcrire) {
  DossierTemporaire maison;
  MigrationEssai m;
  m.fichier("fichiers/Documents/lettre.txt", "Bonjour");
  m.element("fichiers.Documents", "Documents", {"fichiers/Documents"});
  m.ecrire();
  fs::create_directory(m / "rapport-linux-essai.html");
  // No code is passed here, and a folder without sealed files restores without one.
  auto e = essai_linux({m.dossier.chemin.string(), maison.chemin.string()});
  EXPECT_EQ(e.code, 0);
  EXPECT_TRUE(contient(e.lignes, "  Fichiers — Documents : 1 fichier(s) copié(s) dans ~/Documents"));
  ASSERT_FALSE(e.lignes.empty());
  EXPECT_EQ(e.lignes.back(), "  abîmés : [] ; erreurs : []");
  EXPECT_TRUE(fs::is_directory(m / "rapport-linux-essai.html"));
}

TEST(EssaiLinux, SansManifeste) {
  DossierTemporaire vide;
  struct Cas {
    std::vector<std::string> arguments;
  };
  // Two cases: a folder with no manifest, and no arguments at all; both must exit 1 with nothing
  // on the standard output.
  const Cas cas[] = {{{vide.chemin.string(), (vide / "maison").string()}}, {{}}};
  for (const auto& c : cas) {
    auto e = essai_linux(c.arguments);
    EXPECT_EQ(e.code, 1);
    EXPECT_TRUE(e.lignes.empty()) << ::testing::PrintToString(e.lignes);
  }
  // The home given in the first case is never created when the manifest is missing.
  EXPECT_FALSE(fs::exists(vide / "maison"));
}
