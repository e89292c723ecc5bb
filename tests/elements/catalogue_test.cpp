/*
 * Tests how the catalogue of items offered for migration is built from a Windows-like profile:
 * which rows appear, in what order, and with which category, name, note, default check and source
 * prefixes. Three origins are compared on the same fixture: an old disk, the running user and
 * another user of this PC. Before the running-user and other-user catalogues are built, the
 * known-folder, registry and volume queries are replaced by fixed providers, and the OneDrive
 * variables are set through temporary variables. Further tests measure single rows with and
 * without a stop flag, find OneDrive roots, and name OneDrive copies when two roots hold the same
 * sub-folder.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "commun/chemins.h"
#include "elements/autres_dossiers.h"
#include "elements/catalogue.h"
#include "elements/profil_windows_essai.h"
#include "plateforme/dossiers_connus.h"
#include "plateforme/registre.h"
#include "plateforme/volumes.h"
#include "socle/utf8.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::Environnement;
using kvt_test::hash_attendu;
using kvt_test::ProfilWindows;
using kvt_test::VariableTemporaire;

namespace {

// Expected note texts shared by several rows; they must match the catalogue byte for byte, so
// rewording a note in the catalogue means changing it here too.
const std::string note_autre = "Restauré au même endroit (ou dans Documents si ce disque n'existe pas).";
const std::string note_logiciel_attendue = "Contient un logiciel : à réinstaller plutôt qu'à copier.";
const std::string note_chromium = "Favoris, historique, extensions. Mots de passe : voir « Mots de passe des sites » plus bas.";
const std::string note_appdata = "Réglages du logiciel. Les licences liées au PC (Office, Adobe, antivirus) ne suivent pas.";
// Expected instead of note_appdata when a registry key was attached to the same application, as
// for the Roaming Notepad++ row of the running user.
const std::string note_appdata_registre =
    "Dossier et registre du logiciel. Les licences liées au PC (Office, Adobe, antivirus) ne suivent pas.";

// One expected catalogue row: id, category, displayed name, note, default check state and the
// prefixe of each source, in source order.
struct Ligne {
  std::string id;
  std::string_view cat;
  std::string nom;
  std::string note;
  bool coche;
  std::vector<std::string> prefixes;
};

// Compares rows position by position, so order matters as much as content; cas names the scenario
// in every failure message.
void comparer(const std::vector<Element>& catalogue, const std::vector<Ligne>& attendu, const char* cas) {
  // Runs to the longer of the two lengths so that a missing or extra row is reported by its id
  // instead of stopping the test; with 3 actual and 4 expected rows, index 3 reports the fourth
  // expected id as missing.
  for (std::size_t i = 0; i < std::max(catalogue.size(), attendu.size()); ++i) {
    if (i >= catalogue.size()) {
      ADD_FAILURE() << cas << ": manque " << attendu[i].id;
      continue;
    }
    const Element& e = catalogue[i];
    if (i >= attendu.size()) {
      ADD_FAILURE() << cas << ": en trop " << e.id;
      continue;
    }
    const Ligne& l = attendu[i];
    EXPECT_EQ(e.id, l.id) << cas << " #" << i;
    EXPECT_EQ(e.cat, l.cat) << cas << " " << l.id;
    EXPECT_EQ(e.nom, l.nom) << cas << " " << l.id;
    EXPECT_EQ(e.note, l.note) << cas << " " << l.id;
    EXPECT_EQ(e.coche, l.coche) << cas << " " << l.id;
    // Only the prefixe of each source is compared, not its path; paths are checked separately
    // where the test needs them.
    std::vector<std::string> prefixes;
    for (const auto& s : e.sources) prefixes.push_back(s.prefixe);
    EXPECT_EQ(prefixes, l.prefixes) << cas << " " << l.id;
  }
}

}  // namespace

// Builds one fixture profile three ways and checks the full catalogue for the old disk and the
// running user, then what the other-user view leaves out.
TEST(Catalogue, ProfilDUnVieuxDisqueEtProfilCourant) {
  ProfilWindows f;
  Environnement env;
  const fs::path& p = f.profil;
  // The ids and prefixes of the autre. rows end with the hash_attendu of the folder's path, so
  // Photos on D gets a suffix of its own.
  const std::string hp = hash_attendu(p / "Mes Projets"), ho = hash_attendu(p / "Outils"),
                    hd = hash_attendu(f.t / "D" / "Photos");
  // Notes of other folders begin with the folder's location followed by a dash, here the profile
  // path.
  const std::string dans_profil = "Dans " + texte_chemin(p) + " — ";

  // The browser rows are the same in both expected lists, and in both they come right after the
  // other folders and before the mail rows.
  const std::vector<Ligne> communs_nav_a_office{
      {"nav.chrome", cat_navigateurs, "Google Chrome (favoris, historique, extensions)", note_chromium, true,
       {"navigateurs/chrome"}},
      {"nav.edge", cat_navigateurs, "Microsoft Edge (favoris, historique, extensions)", note_chromium, true,
       {"navigateurs/edge"}},
      {"nav.opera", cat_navigateurs, "Opera (favoris, historique, extensions)", note_chromium, true,
       {"navigateurs/opera"}},
      {"nav.firefox", cat_navigateurs, "Mozilla Firefox (favoris, historique, extensions)",
       "Favoris, historique, extensions et mots de passe.", true, {"navigateurs/firefox"}},
  };

  // Old disk: the OneDrive copies are offered, nothing that asks this Windows.
  std::vector<Ligne> vieux{
      {"fichiers.Bureau", cat_fichiers, "Bureau", "", true, {"fichiers/Bureau"}},
      {"fichiers.Documents", cat_fichiers, "Documents", "", true, {"fichiers/Documents"}},
      {"fichiers.Images", cat_fichiers, "Images", "", true, {"fichiers/Images"}},
      {"fichiers.Téléchargements", cat_fichiers, "Téléchargements", "", true, {"fichiers/Téléchargements"}},
      {"fichiers.od.Bureau", cat_fichiers, "Bureau (OneDrive)",
       "Copie locale OneDrive : peut contenir des fichiers « en ligne seulement ».", false, {"fichiers/Bureau"}},
      {"fichiers.od.Documents", cat_fichiers, "Documents (OneDrive)",
       "Copie locale OneDrive : peut contenir des fichiers « en ligne seulement ».", false, {"fichiers/Documents"}},
      {"autre." + hp, cat_autres, "Mes Projets", dans_profil + note_autre, true, {"autres/Mes-Projets_" + hp}},
      {"autre." + ho, cat_autres, "Outils", dans_profil + note_logiciel_attendue, false, {"autres/Outils_" + ho}},
  };
  vieux.insert(vieux.end(), communs_nav_a_office.begin(), communs_nav_a_office.end());
  // On the old disk, courriel.outlook lists ancien.pst as well, while the running user's list,
  // whose Documents is redirected into OneDrive, holds only archive.pst; the old disk also has no
  // courriel.comptes and, among the settings, only the wallpaper.
  const std::vector<Ligne> vieux_suite{
      {"courriel.outlook", cat_courriel, "Outlook — fichiers de données (.pst)",
       "Archives et comptes POP. Les comptes IMAP / Exchange / Microsoft 365 se resynchronisent seuls.", true,
       {"courriel/outlook/archive.pst", "courriel/outlook/ancien.pst"}},
      {"courriel.ost", cat_courriel, "Outlook — cache des boîtes (.ost), copie de secours",
       "Ne s'ouvre pas sur un autre PC (se recrée en reconnectant le compte). Utile seulement si des courriels "
       "n'existent plus sur le serveur.",
       false, {"courriel/ost/bob@exemple.ost"}},
      {"courriel.signatures", cat_courriel, "Outlook — signatures", "", true, {"courriel/signatures"}},
      {"office.pensebetes", cat_office, "Pense-bêtes (Sticky Notes)",
       "Aussi synchronisés si l'utilisateur se connecte à son compte Microsoft.", true, {"office/pensebetes"}},
      {"office.autocomplete", cat_office, "Outlook — saisie semi-automatique des adresses",
       "Copiée dans Documents\\Fichiers Outlook ; marche à suivre dans le rapport.", true,
       {"office/autocomplete/Stream_Autocomplete_0_AB.dat"}},
      {"office.polices", cat_office, "Polices installées par l'utilisateur", "", true, {"office/polices"}},
      {"reglages.fond", cat_reglages, "Fond d'écran", "", true, {}},
      {"appdata.R.Notepad++", cat_appdata, "Notepad++  (Roaming)", note_appdata, false, {"appdata/roaming/Notepad++"}},
      {"appdata.R.zotero", cat_appdata, "zotero  (Roaming)", note_appdata, false, {"appdata/roaming/zotero"}},
      {"appdata.L.Notepad++", cat_appdata, "Notepad++  (Local)", note_appdata, false, {"appdata/local/Notepad++"}},
  };
  vieux.insert(vieux.end(), vieux_suite.begin(), vieux_suite.end());

  // The running user: Documents redirected into OneDrive, registry keys, other fixed drives (F is D again).
  std::vector<Ligne> courant{
      {"fichiers.Bureau", cat_fichiers, "Bureau", "", true, {"fichiers/Bureau"}},
      {"fichiers.Documents", cat_fichiers, "Documents",
       "Dans OneDrive : se resynchronisera en connectant le même compte sur le nouveau PC.", false,
       {"fichiers/Documents"}},
      {"fichiers.Images", cat_fichiers, "Images", "", true, {"fichiers/Images"}},
      {"fichiers.Téléchargements", cat_fichiers, "Téléchargements", "", true, {"fichiers/Téléchargements"}},
      {"autre." + hp, cat_autres, "Mes Projets", dans_profil + note_autre, true, {"autres/Mes-Projets_" + hp}},
      {"autre." + ho, cat_autres, "Outils", dans_profil + note_logiciel_attendue, false, {"autres/Outils_" + ho}},
      {"autre." + hd, cat_autres, "Photos", "Dans " + texte_chemin(f.t / "D") + " — " + note_autre, true,
       {"autres/Photos_" + hd}},
  };
  courant.insert(courant.end(), communs_nav_a_office.begin(), communs_nav_a_office.end());
  // The running user adds courriel.comptes and the Wi-Fi, printer, software-inventory and
  // Linux-audit rows, none of which has a source prefix; the audit is the only one unchecked. The
  // Roaming Notepad++ row carries the registry note because the fake registry holds a matching
  // key.
  const std::vector<Ligne> courant_suite{
      {"courriel.outlook", cat_courriel, "Outlook — fichiers de données (.pst)",
       "Archives et comptes POP. Les comptes IMAP / Exchange / Microsoft 365 se resynchronisent seuls.", true,
       {"courriel/outlook/archive.pst"}},
      {"courriel.ost", cat_courriel, "Outlook — cache des boîtes (.ost), copie de secours",
       "Ne s'ouvre pas sur un autre PC (se recrée en reconnectant le compte). Utile seulement si des courriels "
       "n'existent plus sur le serveur.",
       false, {"courriel/ost/bob@exemple.ost"}},
      {"courriel.signatures", cat_courriel, "Outlook — signatures", "", true, {"courriel/signatures"}},
      {"courriel.comptes", cat_courriel, "Outlook — liste des comptes (pour les reconfigurer)",
       "Adresses et serveurs, inscrits au rapport (sans les mots de passe).", true, {}},
      {"office.pensebetes", cat_office, "Pense-bêtes (Sticky Notes)",
       "Aussi synchronisés si l'utilisateur se connecte à son compte Microsoft.", true, {"office/pensebetes"}},
      {"office.autocomplete", cat_office, "Outlook — saisie semi-automatique des adresses",
       "Copiée dans Documents\\Fichiers Outlook ; marche à suivre dans le rapport.", true,
       {"office/autocomplete/Stream_Autocomplete_0_AB.dat"}},
      {"office.polices", cat_office, "Polices installées par l'utilisateur", "", true, {"office/polices"}},
      {"reglages.fond", cat_reglages, "Fond d'écran", "", true, {}},
      {"reglages.wifi", cat_reglages, "Réseaux Wi-Fi (avec mots de passe)", "Mots de passe chiffrés dans la migration.",
       true, {}},
      {"reglages.imprimantes", cat_reglages, "Imprimantes",
       "Les imprimantes réseau sont recréées ; un pilote manquant est signalé.", true, {}},
      {"reglages.logiciels", cat_reglages, "Inventaire des logiciels (pour les réinstaller)",
       "Liste winget + registre : réinstallation automatique sur le nouveau PC. winget est installé s'il manque "
       "(Internet).",
       true, {}},
      {"reglages.auditlinux", cat_reglages, "Audit pour un passage à Linux",
       "Matériel, points bloquants, distributions conseillées et équivalents Linux des logiciels.", false, {}},
      {"appdata.R.Notepad++", cat_appdata, "Notepad++  (Roaming)", note_appdata_registre, false,
       {"appdata/roaming/Notepad++"}},
      {"appdata.R.zotero", cat_appdata, "zotero  (Roaming)", note_appdata, false, {"appdata/roaming/zotero"}},
      {"appdata.L.Notepad++", cat_appdata, "Notepad++  (Local)", note_appdata, false, {"appdata/local/Notepad++"}},
  };
  courant.insert(courant.end(), courant_suite.begin(), courant_suite.end());

  // Built before any provider below is installed.
  comparer(catalogue_elements(p, OrigineProfil::AncienDisque), vieux, "vieux disque");

  // With OneDrive set and the known-folder provider sending Documents into it, the expected
  // Documents row is unchecked with the OneDrive note, and no fichiers.od. copy rows appear for
  // the running user.
  VariableTemporaire onedrive("OneDrive", texte_chemin(p / "OneDrive"));
  auto g1 = fixer_fournisseur_dossiers_connus({[&](DossierSysteme d) -> std::optional<fs::path> {
    if (d == DossierSysteme::Documents) return p / "OneDrive/Documents";
    return std::nullopt;
  }});
  // Only HKCU\Software answers; any other key gives an error. Among its subkeys, only NOTEPAD++ is
  // expected on the Notepad++ row, so the match ignores case but rejects the near name Notepad+,
  // and Zotero2 attaches to nothing, leaving zotero with the plain note.
  auto g2 = fixer_fournisseur_registre({[](std::string_view cle, VueRegistre) -> Resultat<std::vector<std::string>> {
                                          if (cle != "HKCU\\Software") return Erreur{"clé absente"};
                                          return std::vector<std::string>{"Microsoft", "Notepad+", "NOTEPAD++", "Zotero2"};
                                        },
                                        nullptr});
  // E is removable and F points at the same folder as D; the expected list holds a single Photos
  // row, under D's path.
  auto g3 = fixer_fournisseur_volumes({[&] {
                                         return std::vector<Lecteur>{{'C', f.t / "C", TypeLecteur::Fixe},
                                                                     {'D', f.t / "D", TypeLecteur::Fixe},
                                                                     {'E', f.t / "E", TypeLecteur::Amovible},
                                                                     {'F', f.t / "D", TypeLecteur::Fixe}};
                                       },
                                       nullptr});
  // Same profile as above, now seen through the providers, so only the origin and the providers
  // differ from the old-disk run.
  auto catalogue = catalogue_elements(p, OrigineProfil::Courant);
  comparer(catalogue, courant, "profil courant");
  auto notepad = std::find_if(catalogue.begin(), catalogue.end(), [](auto& e) { return e.id == "appdata.R.Notepad++"; });
  ASSERT_NE(notepad, catalogue.end());
  // The key is stored as its full path, the queried key joined with the matched subkey, in the
  // subkey's own case.
  EXPECT_EQ(notepad->registre, std::vector<std::string>{"HKCU\\Software\\NOTEPAD++"});
  auto documents = std::find_if(catalogue.begin(), catalogue.end(), [](auto& e) { return e.id == "fichiers.Documents"; });
  // The Documents source is the redirected folder, not the profile's own Documents.
  EXPECT_EQ(documents->sources.at(0).chemin, p / "OneDrive/Documents");

  // The same profile seen as this PC's but not the running user's: no printers, no accounts, no registry.
  auto autre_utilisateur = catalogue_elements(p, OrigineProfil::CePc);
  // The providers are still installed here, so these absences come from the origin alone.
  for (const auto& e : autre_utilisateur) {
    EXPECT_NE(e.id, "reglages.imprimantes");
    EXPECT_NE(e.id, "courriel.comptes");
    EXPECT_TRUE(e.registre.empty()) << e.id;
  }
}

// Measures single catalogue rows and checks their file count and byte total, including what a stop
// flag already set changes.
TEST(Catalogue, MesureDesElements) {
  ProfilWindows f;
  Environnement env;
  auto catalogue = catalogue_elements(f.profil, OrigineProfil::AncienDisque);
  // Looks a row up by id; a missing id fails the test but returns an empty Element, so the table
  // of cases can still be built.
  auto element = [&](const std::string& id) -> Element {
    auto it = std::find_if(catalogue.begin(), catalogue.end(), [&](auto& e) { return e.id == id; });
    EXPECT_NE(it, catalogue.end()) << id;
    return it == catalogue.end() ? Element{} : *it;
  };
  // A row whose only source path does not exist measures as zero files and zero bytes.
  Element absent = nouvel_element("autre.x", "Autres dossiers et disques", "absent");
  absent.sources.push_back({f.t / "nulle-part", "autres/x"});

  // arret is false, so measuring goes on; arrete is true from the start. A null pointer, as for
  // nav.firefox, is also accepted.
  std::atomic<bool> arret{false}, arrete{true};
  struct Cas {
    Element element;
    const std::atomic<bool>* arret;
    std::uint64_t fichiers, taille;
  };
  // Expected byte totals are sums of the fixture's file lengths. With arrete set, nav.chrome
  // measures 0, while courriel.outlook still gives 2 files and 15 bytes, the same as 8 + 7 when
  // not stopped.
  const std::vector<Cas> cas{
      // lettre.odt and Fichiers Outlook/ancien.pst; desktop.ini counts nothing
      {element("fichiers.Documents"), &arret, 2, 10 + 7},
      {element("fichiers.Images"), &arret, 0, 0},
      // Bookmarks and Default/Service Worker/CacheStorage/cs; the caches are left out
      {element("nav.chrome"), &arret, 2, 7 + 2},
      {element("nav.firefox"), nullptr, 2, 10 + 18},
      {element("courriel.outlook"), &arret, 2, 8 + 7},
      {element("office.autocomplete"), &arret, 1, 2},
      {element("autre." + hash_attendu(f.profil / "Outils")), &arret, 1, 2},
      {element("reglages.fond"), &arret, 0, 0},
      {absent, &arret, 0, 0},
      {element("nav.chrome"), &arrete, 0, 0},
      {element("courriel.outlook"), &arrete, 2, 15},  // single files are not listings
  };
  // Each case is taken by copy and mesurer_element fills fichiers and taille on that copy, so
  // every case must start unmeasured, as the assertion checks.
  for (auto c : cas) {
    ASSERT_FALSE(c.element.fichiers.has_value());
    mesurer_element(c.element, c.arret);
    EXPECT_EQ(c.element.fichiers, c.fichiers) << c.element.id;
    EXPECT_EQ(c.element.taille, c.taille) << c.element.id;
  }
}

// OneDrive and OneDriveConsumer, written with a trailing slash, name the same folder and give one
// root; OneDrive - Entreprise is found with no variable naming it; the commercial folder outside
// the profile and the file onedrive.txt give none. Roots are expected in this order.
TEST(Catalogue, RacinesOneDrive) {
  DossierTemporaire t;
  const fs::path p = t / "bob";
  fs::create_directories(p / "OneDrive");
  fs::create_directories(p / "OneDrive - Entreprise");
  fs::create_directories(t / "ailleurs/OneDrive");
  ecrire_fichier(p / "onedrive.txt", "pas un dossier");
  VariableTemporaire a("OneDrive", texte_chemin(p / "OneDrive"));
  VariableTemporaire b("OneDriveConsumer", texte_chemin(p / "OneDrive/"));
  VariableTemporaire c("OneDriveCommercial", texte_chemin(t / "ailleurs/OneDrive"));
  EXPECT_EQ(racines_onedrive(p), (std::vector<fs::path>{p / "OneDrive", p / "OneDrive - Entreprise"}));
}

// Desktop and Bureau inside OneDrive both map to the id fichiers.od.Bureau; only the Desktop
// folder is kept, so the id is offered once.
TEST(Catalogue, OneDriveAvecBureauEtDesktop) {
  DossierTemporaire t;
  Environnement env;
  const fs::path p = t / "bob";
  ecrire_fichier(p / "OneDrive/Desktop/a", "a");
  ecrire_fichier(p / "OneDrive/Bureau/b", "b");
  auto catalogue = catalogue_elements(p, OrigineProfil::AncienDisque);
  std::vector<fs::path> copies;
  for (const auto& e : catalogue)
    if (e.id == "fichiers.od.Bureau") copies.push_back(e.sources.at(0).chemin);
  EXPECT_EQ(copies, std::vector<fs::path>{p / "OneDrive/Desktop"});  // one id, offered once
}

// Two OneDrive folders holding the same sub-folder: both copies are offered, the second with ids, names and
// prefixes of its own that name its folder; a label that only the second holds keeps the plain form.
TEST(Catalogue, DeuxOneDriveAvecLeMemeSousDossier) {
  DossierTemporaire t;
  Environnement env;
  const fs::path p = t / "bob";
  ecrire_fichier(p / "OneDrive/Documents/a", "a");
  ecrire_fichier(p / "OneDrive - Contoso/Documents/b", "b");
  ecrire_fichier(p / "OneDrive - Contoso/Desktop/c", "c");
  struct Copie {
    std::string id, nom;
    fs::path source;
    std::string prefixe;
  };
  std::vector<Copie> copies;
  for (const auto& e : catalogue_elements(p, OrigineProfil::AncienDisque))
    if (e.id.starts_with("fichiers.od."))
      copies.push_back({e.id, e.nom, e.sources.at(0).chemin, e.sources.at(0).prefixe});
  // Rows are compared in this order, so the suffixed Documents copy of OneDrive - Contoso is
  // expected after Contoso's Bureau.
  const std::vector<Copie> attendu = {
      {"fichiers.od.Documents", "Documents (OneDrive)", p / "OneDrive" / "Documents", "fichiers/Documents"},
      {"fichiers.od.Bureau", "Bureau (OneDrive)", p / "OneDrive - Contoso" / "Desktop", "fichiers/Bureau"},
      {"fichiers.od.Documents (OneDrive - Contoso)", "Documents (OneDrive - Contoso)",
       p / "OneDrive - Contoso" / "Documents", "fichiers/Documents (OneDrive - Contoso)"},
  };
  ASSERT_EQ(copies.size(), attendu.size());
  for (std::size_t i = 0; i < attendu.size(); ++i) {
    EXPECT_EQ(copies[i].id, attendu[i].id) << i;
    EXPECT_EQ(copies[i].nom, attendu[i].nom) << i;
    // Paths are compared through meme_chemin rather than by equality.
    EXPECT_TRUE(meme_chemin(copies[i].source, attendu[i].source)) << copies[i].source;
    EXPECT_EQ(copies[i].prefixe, attendu[i].prefixe) << i;
  }
}
