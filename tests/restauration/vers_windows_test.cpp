/*
 * Runs restaurer_vers_windows and its helpers against the Banc bench. The bench holds a migration
 * folder whose files are recorded with digests in controle.json, an empty target profile, fakes
 * first on PATH that log each call as a '|'-joined line, and a private temporary folder. Each test
 * fills the folder through Banc::fichier and Banc::element, calls Banc::restaurer, and reads the
 * BilanRestauration it returns: per-element lines, follow-ups, journal, damaged files and counts.
 * An empty optional from a restore means it was cancelled. Pure helpers are checked by tables:
 * group order, the target of other folders, system places and the selection's size.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commun/empreinte.h"
#include "elements/controle.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "restauration/copie.h"
#include "restauration/fichier_reg.h"
#include "restauration/vers_windows.h"
#include "secret/scelle.h"
#include "socle/utf8.h"
#include "restauration/vers_windows_essai.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;
using kvt_test::VariableTemporaire;
using kvt_test::arbre;
using kvt_test::Banc;
using kvt_test::date_capture;
using kvt_test::detail;
using kvt_test::texte_sous;
using kvt_test::une_ligne_contient;
using kvt_test::utf16;


TEST(VersWindows, OrdreDesGroupes) {
  // ordre_restauration returns pointers into this vector, so m must outlive the loop that reads
  // them.
  std::vector<ManElement> m(5);
  const std::vector<std::string> ids = {"appdata.R.Foo", "reglages.wifi", "fichiers.Documents", "appdata.L.Bar",
                                        "nav.chrome"};
  for (std::size_t i = 0; i < ids.size(); ++i) m[i].id = ids[i];
  struct Cas {
    std::vector<std::string> selection;
    std::vector<std::string> attendu;
  };
  // The result follows group order, not selection order: files, then browsers, then settings, then
  // application data. An id missing from the manifest ("inconnu") is dropped, and an empty
  // selection gives nothing.
  std::vector<Cas> cas = {
      {{"fichiers.Documents", "reglages.wifi", "appdata.R.Foo"}, {"fichiers.Documents", "reglages.wifi", "appdata.R.Foo"}},
      {ids, {"fichiers.Documents", "nav.chrome", "reglages.wifi", "appdata.R.Foo", "appdata.L.Bar"}},
      {{"inconnu", "appdata.L.Bar"}, {"appdata.L.Bar"}},
      {{}, {}},
  };
  for (const auto& c : cas) {
    std::vector<std::string> obtenu;
    for (auto* e : ordre_restauration(m, c.selection)) obtenu.push_back(e->id);
    EXPECT_EQ(obtenu, c.attendu);
  }
}

// Each element kind lands at its place under the profile, with the capture's modification time.
TEST(VersWindows, ChaqueElementASaPlace) {
  struct Cas {
    std::string id;
    std::string source;       // file in the migration folder
    std::string destination;  // under the profile
    std::string titre;
    std::string detail;       // "{p}" stands for the profile's path
  };
  // Each row puts one file at `source`, so its line counts 1. The two application-data rows share
  // one line, "Réglages des logiciels", which counts both applications. The last row has no
  // destination and is restored but not checked.
  std::vector<Cas> cas = {
      {"fichiers.Documents", "fichiers/Documents/a/lettre.txt", "Documents/a/lettre.txt", "Fichiers — Documents",
       "1 fichier(s) copié(s) dans {p}/Documents"},
      {"fichiers.od.Images", "fichiers/Images/photo.jpg", "Pictures/photo.jpg", "Fichiers — Images",
       "1 fichier(s) copié(s) dans {p}/Pictures"},
      {"nav.firefox", "navigateurs/firefox/profiles.ini", "AppData/Roaming/Mozilla/Firefox/profiles.ini",
       "Mozilla Firefox", "1 fichier(s) restauré(s)"},
      {"nav.chrome", "navigateurs/chrome/Default/Bookmarks", "AppData/Local/Google/Chrome/User Data/Default/Bookmarks",
       "Google Chrome", "1 fichier(s) restauré(s)"},
      {"courriel.outlook", "courriel/outlook/boite.pst", "Documents/Fichiers Outlook/boite.pst", "Outlook (.pst)",
       "1 fichier(s) dans {p}/Documents/Fichiers Outlook"},
      {"courriel.ost", "courriel/ost/a.ost", "Documents/Fichiers Outlook/Copie de secours (OST)/a.ost",
       "Outlook (.ost, secours)", "1 fichier(s) dans {p}/Documents/Fichiers Outlook/Copie de secours (OST)"},
      {"courriel.signatures", "courriel/signatures/s.htm", "AppData/Roaming/Microsoft/Signatures/s.htm",
       "Signatures Outlook", "1 fichier(s)"},
      {"courriel.thunderbird", "courriel/thunderbird/profiles.ini", "AppData/Roaming/Thunderbird/profiles.ini",
       "Thunderbird", "1 fichier(s) restauré(s)"},
      {"office.blocs", "office/blocs/b.dotx", "AppData/Roaming/Microsoft/Document Building Blocks/b.dotx",
       "Blocs de construction Word", "1 fichier(s)"},
      {"office.modeles", "office/modeles/Normal.dotm", "AppData/Roaming/Microsoft/Templates/Normal.dotm",
       "Modèles Office", "1 fichier(s)"},
      {"office.autocomplete", "office/autocomplete/Stream_Autocomplete_0.dat",
       "Documents/Fichiers Outlook/Saisie semi-automatique/Stream_Autocomplete_0.dat",
       "Saisie semi-automatique Outlook", "1 fichier(s) dans {p}/Documents/Fichiers Outlook/Saisie semi-automatique"},
      {"office.pensebetes", "office/pensebetes/plum.sqlite",
       "AppData/Local/Packages/Microsoft.MicrosoftStickyNotes_8wekyb3d8bbwe/LocalState/plum.sqlite", "Pense-bêtes",
       "1 fichier(s)"},
      {"office.polices", "office/polices/Belle.ttf", "AppData/Local/Microsoft/Windows/Fonts/Belle.ttf", "Polices",
       "1 fichier(s), 0 déclarée(s)"},
      {"appdata.R.Notepad++", "appdata/roaming/Notepad++/config.xml", "AppData/Roaming/Notepad++/config.xml",
       "Réglages des logiciels", "2 logiciel(s) restauré(s)"},
      {"appdata.L.Outil", "appdata/local/Outil/etat.json", "AppData/Local/Outil/etat.json", "Réglages des logiciels",
       "2 logiciel(s) restauré(s)"},
      {"reglages.auditlinux", "reglages/audit-linux.json", "", "", ""},
  };
  // All elements share one Banc and one run, so the application rows fall on the same shared line
  // and the checks on the first and last line cover every group.
  Banc banc;
  for (const auto& c : cas) {
    banc.fichier(c.source, "contenu de " + c.id);
    banc.element(c.id);
  }
  // The office.dictionnaire element draws from two folders, uproof and proof, which land in UProof
  // and Proof under Roaming. Its line counts both files: 2.
  banc.fichier("office/uproof/CUSTOM.DIC", "mots");
  banc.fichier("office/proof/autre.dic", "mots 2");
  banc.element("office.dictionnaire");

  // restaurer() defaults to another user's profile, which is why the font line reads "0
  // déclarée(s)" and no reg call is made.
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  for (const auto& c : cas) {
    if (c.destination.empty()) continue;
    const fs::path f = banc.profil / c.destination;
    EXPECT_EQ(lire_fichier(f), "contenu de " + c.id) << c.id;
    ASSERT_TRUE(attributs_fichier(f)) << c.id;
    // Banc::fichier set each source to date_capture; the copy must keep that modification time
    // within a millisecond.
    EXPECT_NEAR(attributs_fichier(f)->mtime, date_capture, 1e-3) << c.id;
    std::string attendu = c.detail;
    // "{p}/" and everything after it become the profile path in the system's separators. For
    // example, "1 fichier(s) copié(s) dans {p}/Documents" ends with texte_sous(profile,
    // "Documents").
    if (auto i = attendu.find("{p}/"); i != std::string::npos)
      attendu.replace(i, attendu.size() - i, texte_sous(banc.profil.chemin, attendu.substr(i + 4)));
    EXPECT_EQ(detail(*bilan, c.titre), attendu) << c.id;
  }
  EXPECT_EQ(lire_fichier(banc.profil / "AppData/Roaming/Microsoft/UProof/CUSTOM.DIC"), "mots");
  EXPECT_EQ(lire_fichier(banc.profil / "AppData/Roaming/Microsoft/Proof/autre.dic"), "mots 2");
  EXPECT_EQ(detail(*bilan, "Dictionnaire personnel"), "2 fichier(s)");
  // Files first, settings of applications last, one line for all of them.
  EXPECT_EQ(bilan->faits.front().titre, "Fichiers — Documents");
  EXPECT_EQ(bilan->faits.back().titre, "Réglages des logiciels");
  EXPECT_TRUE(bilan->abimes.empty());
  // The streamed journal.front() is evaluated only when the check fails, that is, when the journal
  // is not empty.
  EXPECT_TRUE(bilan->journal.empty()) << bilan->journal.front();

  // Follow-ups come in restore order. nav.chrome gets the sign-in reminder because its key is not
  // in mots_de_passe; nav.firefox gets none. Then come the lines for courriel.outlook, the
  // autocomplete file, the notes, and the fonts' folder.
  const std::vector<std::string> attendus = {
      "Google Chrome : se connecter au compte du navigateur pour récupérer les mots de passe (ils ne suivent pas "
      "d'un Windows à l'autre).",
      "Outlook : Fichier > Ouvrir et exporter > Ouvrir un fichier de données Outlook, puis choisir les .pst dans "
      "Documents\\Fichiers Outlook.",
      "Saisie semi-automatique Outlook (comptes POP/IMAP) : après avoir configuré le compte et fermé Outlook, "
      "remplacer le fichier Stream_Autocomplete de %LOCALAPPDATA%\\Microsoft\\Outlook\\RoamCache par celui de "
      "Documents\\Fichiers Outlook\\Saisie semi-automatique, en gardant le nom du nouveau.",
      "Pense-bêtes : ouvrir l'application Pense-bêtes (Sticky Notes) pour vérifier les notes.",
      "Polices : ouvrir la session de l'utilisateur, puis installer les polices de " +
          texte_sous(banc.profil.chemin, "AppData/Local/Microsoft/Windows/Fonts") + ".",
  };
  EXPECT_EQ(bilan->a_faire, attendus);
  // Not the running user's profile: no font is declared.
  EXPECT_TRUE(banc.appels("reg").empty());
}

// A second restore copies nothing again; a file the user changed since keeps its content and the restored
// one takes a free name, then the next one.
TEST(VersWindows, SecondPassageEtNomsLibres) {
  Banc banc;
  banc.fichier("fichiers/Documents/photo.jpg", "photo d'origine");
  banc.fichier("fichiers/Documents/notes", "notes");
  banc.element("fichiers.Documents");

  // The first run copies both files. The second copies 0, because each destination already holds
  // the captured file.
  auto premier = banc.restaurer();
  ASSERT_TRUE(premier);
  const std::string docs = texte_sous(banc.profil.chemin, "Documents");
  EXPECT_EQ(premier->faits[0].detail, "2 fichier(s) copié(s) dans " + docs);
  auto encore = banc.restaurer();
  ASSERT_TRUE(encore);
  EXPECT_EQ(encore->faits[0].detail, "0 fichier(s) copié(s) dans " + docs);

  const fs::path photo = banc.profil / "Documents/photo.jpg";
  // Once the user has changed photo.jpg, the run leaves it as it is and writes the captured bytes
  // under "photo (migré).jpg".
  ecrire_fichier(photo, "retouchée par l'utilisateur");
  ASSERT_TRUE(banc.restaurer());
  EXPECT_EQ(lire_fichier(photo), "retouchée par l'utilisateur");
  EXPECT_EQ(lire_fichier(banc.profil / "Documents/photo (migré).jpg"), "photo d'origine");
  // The next run adds "photo (migré 2).jpg": each run while photo.jpg still differs takes the next
  // free numbered name.
  ASSERT_TRUE(banc.restaurer());
  EXPECT_EQ(lire_fichier(banc.profil / "Documents/photo (migré 2).jpg"), "photo d'origine");
  // arbre sorts by bytes, so "photo (migré 2).jpg" comes before "photo (migré).jpg": after
  // "migré", ' ' (0x20) sorts before ')' (0x29).
  EXPECT_EQ(arbre(banc.profil / "Documents"),
            (std::vector<std::string>{"notes", "photo (migré 2).jpg", "photo (migré).jpg", "photo.jpg"}));

  // The OneDrive copy of the same folder reads the same files: nothing more to copy.
  Banc deux;
  deux.fichier("fichiers/Documents/a.txt", "a");
  deux.element("fichiers.Documents");
  // Both elements read "fichiers/Documents" and land in Documents. The second, restored after the
  // first, finds every file in place, so faits[1] counts 0.
  deux.element("fichiers.od.Documents");
  auto bilan = deux.restaurer();
  ASSERT_TRUE(bilan);
  EXPECT_EQ(bilan->faits[1].detail, "0 fichier(s) copié(s) dans " + texte_sous(deux.profil.chemin, "Documents"));
}

TEST(VersWindows, FichierAbimeListe) {
  Banc banc;
  banc.fichier("fichiers/Images/a.jpg", "bon");
  banc.fichier("fichiers/Images/b.jpg", "bon aussi");
  // Rewriting the file after Banc::fichier leaves its old digest in controle.json. The file is
  // still copied with its present bytes, and it is listed in abimes by its relative path.
  ecrire_fichier(banc.migration / "fichiers/Images/b.jpg", "changé après la capture");
  banc.element("fichiers.Images");
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  EXPECT_EQ(bilan->abimes, std::vector<std::string>{"fichiers/Images/b.jpg"});
  EXPECT_EQ(lire_fichier(banc.profil / "Pictures/b.jpg"), "changé après la capture");
}

// A browser or Thunderbird folder of the new PC that cannot be set aside is neither restored into nor
// touched: its line says so.
TEST(VersWindows, ProfilQuiNePeutEtreMisDeCote) {
  Banc banc;
  banc.fichier("navigateurs/edge/Local State", "{}");
  banc.fichier("courriel/thunderbird/profiles.ini", "[General]");
  banc.element("nav.edge");
  banc.element("courriel.thunderbird");
  const fs::path edge = banc.profil / "AppData/Local/Microsoft/Edge/User Data";
  const fs::path thunderbird = banc.profil / "AppData/Roaming/Thunderbird";
  ecrire_fichier(edge / "Local State", "le sien");
  ecrire_fichier(thunderbird / "profiles.ini", "le sien");
  // Once setting aside is blocked, neither folder is written into: each keeps "le sien" and both
  // lines fail.
  kvt_test::bloquer_mise_de_cote(edge);
  kvt_test::bloquer_mise_de_cote(thunderbird);
  auto bilan = banc.restaurer(false, std::nullopt);
  ASSERT_TRUE(bilan);
  ASSERT_EQ(bilan->faits.size(), 2u);
  for (const auto& f : bilan->faits) {
    EXPECT_TRUE(f.echec) << f.titre;
    EXPECT_TRUE(f.detail.starts_with("non restauré : l'ancien profil ")) << f.detail;
    EXPECT_TRUE(f.detail.ends_with(" n'a pas pu être mis de côté")) << f.detail;
  }
  EXPECT_EQ(lire_fichier(edge / "Local State"), "le sien");
  EXPECT_EQ(lire_fichier(thunderbird / "profiles.ini"), "le sien");
}

// A browser folder already used on the new PC is set aside; the password follow-up is for Chromium
// browsers whose passwords were not exported.
TEST(VersWindows, NavigateursMisDeCote) {
  Banc banc;
  banc.fichier("navigateurs/edge/Local State", "{}");
  banc.fichier("navigateurs/brave/Local State", "{}");
  banc.fichier("navigateurs/firefox/profiles.ini", "[General]");
  banc.element("nav.edge");
  banc.element("nav.brave");
  banc.element("nav.firefox");
  // nav.inconnu gives no line, so four elements yield three lines.
  banc.element("nav.inconnu");
  banc.manifeste.mots_de_passe = {"brave"};
  // The existing nav.edge folder holds a file, so it is moved aside under a "User
  // Data.avant-migration-" name. The nav.firefox folder exists but is empty, and its line carries
  // no note on setting aside.
  ecrire_fichier(banc.profil / "AppData/Local/Microsoft/Edge/User Data/ancien.txt", "ancien");
  fs::create_directories(banc.profil / "AppData/Roaming/Mozilla/Firefox");

  auto bilan = banc.restaurer(false, std::nullopt);
  ASSERT_TRUE(bilan);
  ASSERT_EQ(bilan->faits.size(), 3u);
  EXPECT_TRUE(bilan->faits[0].detail.starts_with("1 fichier(s) restauré(s) ; ancien profil gardé dans User Data.avant-migration-"))
      << bilan->faits[0].detail;
  EXPECT_EQ(bilan->faits[2].detail, "1 fichier(s) restauré(s)");
  // After setting aside, User Data holds only the restored file; "ancien.txt" went with the old
  // folder.
  EXPECT_EQ(arbre(banc.profil / "AppData/Local/Microsoft/Edge/User Data"), std::vector<std::string>{"Local State"});
  // Only nav.edge gets the sign-in reminder, because nav.brave's key is in mots_de_passe. With
  // that key but no code, the second line says the import cannot be done.
  EXPECT_EQ(bilan->a_faire,
            (std::vector<std::string>{
                "Microsoft Edge : se connecter au compte du navigateur pour récupérer les mots de passe (ils ne suivent "
                "pas d'un Windows à l'autre).",
                "Mots de passe des sites : code de protection non fourni, import impossible."}));
}

TEST(VersWindows, AutresDossiers) {
  const fs::path profil = "/nouveau";
  const fs::path docs = "/nouveau/Documents";
  struct Cas {
    std::optional<std::string> origine;
    std::vector<std::string> prefixes;
    fs::path attendu;
  };
  // An origin under the old profile, compared without case, maps to the same place under the new
  // profile. Any other origin goes under Documents/"Dossiers migrés", named by its last component
  // or "Lecteur X" for a drive root. Without an origin the prefix's last component names it, and
  // with neither the name is "dossier".
  std::vector<Cas> cas = {
      {"C:\\Users\\ancien\\Projets\\2024", {"autres/Projets"}, profil / "Projets" / "2024"},
      {"c:\\USERS\\ANCIEN\\Projets", {"autres/Projets"}, profil / "Projets"},
      {"D:\\Photos", {"autres/Photos"}, docs / chemin_utf8("Dossiers migrés") / "Photos"},
      {"E:\\", {"autres/E"}, docs / chemin_utf8("Dossiers migrés") / "Lecteur E"},
      {"\\\\serveur\\partage\\Compta", {"autres/Compta"}, docs / chemin_utf8("Dossiers migrés") / "Compta"},
      {std::nullopt, {"autres/Vrac"}, docs / chemin_utf8("Dossiers migrés") / "Vrac"},
      {std::nullopt, {}, docs / chemin_utf8("Dossiers migrés") / "dossier"},
  };
  for (const auto& c : cas) {
    ManElement e;
    e.id = "autre.x";
    e.origine = c.origine;
    e.prefixes = c.prefixes;
    EXPECT_EQ(cible_autre_dossier(e, "C:\\Users\\Ancien", profil, docs), c.attendu) << c.origine.value_or("-");
  }
}

// A folder put back at its own place never lands where Windows or programs look for what to run: the
// Windows folder, Program Files, ProgramData, a profile's AppData. It joins the other migrated folders.
TEST(VersWindows, AutresDossiersJamaisDansUnLieuSysteme) {
  // ProgramFiles points at another drive, so that place must be read from the environment.
  // SystemRoot is removed, so the Windows folder must still be recognised without it.
  VariableTemporaire programmes("ProgramFiles", "E:\\Logiciels");
  VariableTemporaire racine("SystemRoot", std::nullopt);
  struct CasLieu {
    std::string place;
    bool systeme;
  };
  // Matching works on whole components and ignores case: "C:\Windowsien" and "E:\Logiciels2" are
  // not system places. AppData directly under any profile in Users is a system place, while an
  // AppData deeper down (Documents\AppData) is not.
  const std::vector<CasLieu> lieux = {
      {"C:\\Windows", true},
      {"c:\\WINDOWS\\System32\\Tasks", true},
      {"C:\\Program Files\\Jeu", true},
      {"D:\\Program Files (x86)\\Vieux", true},
      {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp", true},
      {"E:\\Logiciels\\Outil", true},
      {"C:\\Users\\Bob\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", true},
      {"C:\\Users\\Autre\\appdata\\Local\\x", true},
      {"C:\\Users\\Bob\\AppData", true},
      {"C:\\Windowsien\\x", false},
      {"C:\\Users\\Bob\\Documents\\AppData", false},
      {"D:\\Photos", false},
      {"C:\\Users\\Bob\\Projets", false},
      {"E:\\Logiciels2", false},
  };
  for (const auto& c : lieux)
    EXPECT_EQ(lieu_systeme_windows(chemin_utf8(c.place), chemin_utf8("C:\\Users\\Bob")), c.systeme) << c.place;

  const fs::path profil = "/nouveau";
  const fs::path migres = profil / "Documents" / chemin_utf8("Dossiers migrés");
  struct Cas {
    std::string origine;
    fs::path attendu;
  };
  // An origin that would map into a system place of the new profile goes to "Dossiers migrés"
  // instead, under its last component. "Projets\AppData" keeps its place because that AppData is
  // not directly under the profile.
  const std::vector<Cas> cas = {
      {"C:\\Users\\Ancien\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", migres / "Startup"},
      {"C:\\Users\\Ancien\\appdata", migres / "appdata"},
      {"C:\\Users\\Ancien\\Projets\\AppData", profil / "Projets" / "AppData"},
      {"C:\\Users\\Ancien\\Projets", profil / "Projets"},
  };
  for (const auto& c : cas) {
    ManElement e;
    e.id = "autre.x";
    e.origine = c.origine;
    e.prefixes = {"autres/x"};
    EXPECT_EQ(cible_autre_dossier(e, "C:\\Users\\Ancien", profil, profil / "Documents"), c.attendu) << c.origine;
  }

  Banc banc;
  // The start-up folder's content lands in "Dossiers migrés", AppData stays empty, and a follow-up
  // names the refused place and where the folder went. Nothing is journaled.
  banc.fichier("autres/Startup/x.bat", "evil.exe");
  banc.element("autre.demarrage", {"autres/Startup"}).origine =
      "C:\\Users\\Ancien\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  EXPECT_EQ(arbre(banc.profil / "AppData"), std::vector<std::string>{});
  EXPECT_EQ(lire_fichier(banc.profil / "Documents" / chemin_utf8("Dossiers migrés") / "Startup" / "x.bat"), "evil.exe");
  const fs::path place = banc.profil / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup";
  EXPECT_EQ(bilan->journal, std::vector<std::string>{});
  EXPECT_EQ(bilan->a_faire,
            std::vector<std::string>{texte_sous(place) + " : emplacement système ou de démarrage, dossier copié dans " +
                                     texte_sous(banc.profil / "Documents" / chemin_utf8("Dossiers migrés") / "Startup")});
}

// Outside input: refused entries become follow-ups, nothing is written outside the profile, a registry
// file naming another hive is not imported.
TEST(VersWindows, ManifesteTrafique) {
  DossierTemporaire dehors;
  Banc banc;
  // The old profile is the root of the drive (Linux: "/") that holds `dehors`.
  banc.manifeste.profil = texte_chemin(dehors.chemin.root_path());
  banc.fichier("fichiers/Documents/ok.txt", "ok");
  banc.element("fichiers.Documents");
  banc.fichier("evil/x.txt", "x");
  // Five elements are refused: this bad id, the prefix leaving the folder, the ".." id, the
  // relative origin and the registry path leaving the folder. autre.b passes.
  banc.element("fichiers.../../dehors", {"fichiers/../evil"});
  banc.element("autre.a", {"../evil"});
  banc.element("appdata.R...", {"appdata/roaming/.."});
  banc.element("autre.b", {"evil"}).origine = texte_chemin(dehors.chemin) + "/cible";
  banc.element("autre.c", {"evil"}).origine = "relatif\\sans\\lecteur";
  // The file writes a HKCU key and then deletes a HKLM key. Its import is refused even though the
  // element's key matches.
  banc.fichier("registre/hklm.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n"
                                    "\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\r\n");
  banc.element("appdata.R.Jeu").registre = {{"HKCU\\Software\\A", "registre/hklm.reg"}};
  banc.element("appdata.R.Fuite").registre = {{"HKCU\\Software\\B", "../registre/hklm.reg"}};
  banc.manifeste.mots_de_passe = {"../../etc/passwd"};

  // As the profile's own user, any accepted registry file would reach reg; the empty reg log shows
  // that none did.
  auto bilan = banc.restaurer(true, std::nullopt);
  ASSERT_TRUE(bilan);
  EXPECT_TRUE(arbre(dehors.chemin).empty());
  EXPECT_EQ(lire_fichier(banc.profil / "Documents/ok.txt"), "ok");
  // The "autre.b" folder lay under the old profile, the drive's root: the same place under the new one.
  EXPECT_EQ(lire_fichier(banc.profil.chemin / fs::relative(dehors.chemin, dehors.chemin.root_path()) / "cible/x.txt"),
            "x");
  int refus = 0;
  for (const auto& l : bilan->a_faire) refus += l.find("non restauré : dossier de migration invalide") != std::string::npos;
  EXPECT_EQ(refus, 5) << ::testing::PrintToString(bilan->a_faire);
  EXPECT_TRUE(une_ligne_contient(bilan->a_faire, "Mots de passe « ../../etc/passwd » non déchiffrés"));
  EXPECT_TRUE(une_ligne_contient(bilan->a_faire,
                                 "Registre HKCU\\Software\\A : non importé, le fichier registre/hklm.reg touche "
                                 "la clé HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft hors de HKEY_CURRENT_USER."));
  EXPECT_TRUE(banc.appels("reg").empty());
  // Once the invalid key is dropped, no key is left, so no site-password line appears, not even
  // the missing-code one.
  EXPECT_FALSE(une_ligne_contient(bilan->a_faire, "Mots de passe des sites"));
}

// The running user's registry: the old profile path moves to the new one in both of its spellings, the
// file goes to "reg import" as UTF-16; a file altered since the capture is not imported; a failing import
// is journaled.
TEST(VersWindows, RegistreImporte) {
  Banc banc;
  banc.manifeste.profil = "C:\\Users\\Ancien";
  // The old profile appears with doubled backslashes in a quoted value and with single ones, in
  // mixed case. Both spellings must become the new path in the same spelling, while the hex(2)
  // line is left as is.
  const std::string texte =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Jeu]\r\n"
      "\"Dossier\"=\"c:\\\\users\\\\ANCIEN\\\\Jeux\"\r\n\"Brut\"=hex(2):00\r\n\"Simple\"=\"C:\\USERS\\ancien\\x\"\r\n";
  // The file is stored as UTF-16 through encoder_fichier_reg, and the fake reg keeps each file it
  // imports under sorties/reg_importes.
  banc.fichier("registre/jeu.reg", utf16(texte));
  banc.fichier("registre/altere.reg", "[HKEY_CURRENT_USER\\Software\\B]\r\n");
  // altere.reg changes after its digest is recorded, so it is not imported and gives the only
  // follow-up.
  ecrire_fichier(banc.migration / "registre/altere.reg", "[HKEY_CURRENT_USER\\Software\\B]\r\n\"x\"=\"y\"\r\n");
  banc.element("appdata.R.Jeu").registre = {{"HKCU\\Software\\Jeu", "registre/jeu.reg"},
                                            {"HKCU\\Software\\B", "registre/altere.reg"}};

  auto bilan = banc.restaurer(true);
  ASSERT_TRUE(bilan);
  auto importes = arbre(banc.sorties / "reg_importes");
  ASSERT_EQ(importes.size(), 1u);
  // The imported copy is a temporary file named "kvt_reg_" (8 characters), then 8 more, then
  // ".reg" (4): 20 in all.
  EXPECT_TRUE(importes[0].starts_with("kvt_reg_") && importes[0].ends_with(".reg") && importes[0].size() == 20)
      << importes[0];
  const std::string nouveau = texte_sous(banc.profil.chemin);
  std::string double_barre;
  // double_barre is the new path with each backslash doubled, as the .reg value writes it.
  for (char c : nouveau) double_barre += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::string importe = lire_fichier(banc.sorties / "reg_importes" / importes[0]);
  EXPECT_EQ(importe, utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Jeu]\r\n"
                           "\"Dossier\"=\"" + double_barre + "\\\\Jeux\"\r\n\"Brut\"=hex(2):00\r\n\"Simple\"=\"" +
                           nouveau + "\\x\"\r\n"));
  EXPECT_EQ(bilan->a_faire, std::vector<std::string>{"Registre HKCU\\Software\\B : non importé, le fichier "
                                                     "registre/altere.reg ne correspond pas à controle.json."});
  // The temporary file is gone.
  EXPECT_TRUE(arbre(banc.temporaire.chemin).empty());

  Banc echec;
  echec.fichier("registre/jeu.reg", "[HKEY_CURRENT_USER\\Software\\Jeu]\r\n");
  echec.element("appdata.R.Jeu").registre = {{"HKCU\\Software\\Jeu", "registre/jeu.reg"}};
  // reg_import.code makes the fake reg fail. The failure is journaled under the element's key and
  // not turned into a follow-up.
  ecrire_fichier(echec.sorties / "reg_import.code", "1");
  auto b2 = echec.restaurer(true);
  ASSERT_TRUE(b2);
  EXPECT_EQ(b2->journal, std::vector<std::string>{"Registre HKCU\\Software\\Jeu : ERREUR : Erreur lors de l’accès au Registre."});

  Banc autre_session;
  autre_session.fichier("registre/jeu.reg", "[HKEY_CURRENT_USER\\Software\\Jeu]\r\n");
  autre_session.element("appdata.R.Jeu").registre = {{"HKCU\\Software\\Jeu", "registre/jeu.reg"}};
  // Another user's profile cannot have its registry written from here, so the file becomes a
  // follow-up that names it, and reg is never called.
  auto b3 = autre_session.restaurer(false);
  ASSERT_TRUE(b3);
  EXPECT_EQ(b3->a_faire, std::vector<std::string>{"Registre HKCU\\Software\\Jeu : à importer depuis la session de "
                                                  "l'utilisateur (registre/jeu.reg)."});
  EXPECT_TRUE(autre_session.appels("reg").empty());
}

TEST(VersWindows, PolicesDeclarees) {
  Banc banc;
  banc.fichier("office/polices/Belle.ttf", "t");
  banc.fichier("office/polices/Fine.OTF", "o");
  banc.fichier("office/polices/lisez-moi.txt", "x");
  banc.element("office.polices");
  // As the running user, each .ttf and .otf file, whatever the case of its extension, gets one
  // "reg add" under HKCU's Fonts key, named by its stem and type. The .txt is copied and counted
  // but not declared: 3 files, 2 declared.
  auto bilan = banc.restaurer(true);
  ASSERT_TRUE(bilan);
  EXPECT_EQ(detail(*bilan, "Polices"), "3 fichier(s), 2 déclarée(s)");
  auto appels = banc.appels("reg");
  // The calls are sorted because their order is not what is checked.
  std::sort(appels.begin(), appels.end());
  const std::string polices = texte_sous(banc.profil.chemin, "AppData/Local/Microsoft/Windows/Fonts");
  EXPECT_EQ(appels, (std::vector<std::string>{
                        "reg|add|HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts|/v|Belle (TrueType)|/t|"
                        "REG_SZ|/d|" + texte_sous(chemin_utf8(polices), "Belle.ttf") + "|/f",
                        "reg|add|HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts|/v|Fine (OpenType)|/t|"
                        "REG_SZ|/d|" + texte_sous(chemin_utf8(polices), "Fine.OTF") + "|/f"}));
  EXPECT_TRUE(bilan->a_faire.empty());
}

// Site passwords: decrypted with the right code into a private folder; a wrong code is journaled.
TEST(VersWindows, MotsDePasse) {
  // The curly apostrophe checks that decryption gives back non-ASCII bytes unchanged.
  const std::string csv = "name,url,username,password\r\nbanque,https://b.example,moi,s3cr’et\r\n";
  struct Cas {
    std::optional<std::string> code;
    std::size_t fichiers;
    std::vector<std::string> journal;
    std::vector<std::string> a_faire;
  };
  // The right code gives two files and one follow-up. A wrong one journals each key and adds no
  // follow-up. An absent code and an empty one are treated alike: no decryption and one follow-up.
  std::vector<Cas> cas = {
      {"ABCD-2345", 2, {},
       {"Mots de passe des sites : les importer dans chaque navigateur (boutons de la fin de la migration), puis "
        "effacer les fichiers."}},
      {"WXYZ-9999", 0,
       {"Mots de passe chrome : code de protection incorrect", "Mots de passe firefox : code de protection incorrect"},
       {}},
      {std::nullopt, 0, {}, {"Mots de passe des sites : code de protection non fourni, import impossible."}},
      {"", 0, {}, {"Mots de passe des sites : code de protection non fourni, import impossible."}},
  };
  for (const auto& c : cas) {
    Banc banc;
    for (const char* cle : {"chrome", "firefox"}) {
      // Both files are sealed with the first row's code; only that code opens them.
      auto scelle = sceller("ABCD-2345", std::span(reinterpret_cast<const unsigned char*>(csv.data()), csv.size()));
      ASSERT_TRUE(scelle);
      banc.fichier(fmt::format("secrets/motsdepasse/{}.csv.chiffre", cle), std::string(scelle->begin(), scelle->end()));
    }
    banc.manifeste.mots_de_passe = {"chrome", "firefox"};
    auto bilan = banc.restaurer(false, c.code);
    ASSERT_TRUE(bilan);
    ASSERT_EQ(bilan->mots_de_passe.size(), c.fichiers);
    EXPECT_EQ(bilan->journal, c.journal);
    EXPECT_EQ(bilan->a_faire, c.a_faire);
    if (c.fichiers == 0) continue;
    EXPECT_EQ(bilan->mots_de_passe[0].navigateur, "chrome");
    EXPECT_EQ(bilan->mots_de_passe[0].chemin.filename(), "Mots de passe Google Chrome.csv");
    EXPECT_EQ(bilan->mots_de_passe[1].chemin.filename(), "Mots de passe Mozilla Firefox.csv");
    EXPECT_EQ(lire_fichier(bilan->mots_de_passe[0].chemin), csv);
    const fs::path dossier = bilan->mots_de_passe[0].chemin.parent_path();
    // The CSVs go into a fresh folder under the private temporary folder. Its name is a
    // 23-character prefix plus 6 more characters, 29 in all.
    EXPECT_EQ(dossier.parent_path(), banc.temporaire.chemin);
    EXPECT_TRUE(texte_chemin(dossier.filename()).starts_with("Korvanet-mots-de-passe-"));
    EXPECT_EQ(texte_chemin(dossier.filename()).size(), 29u);
  }
}

// A browser key that the manifest repeats is opened once: a crafted folder holds hundreds of thousands of
// them, and each opening derives the code's key, which takes a noticeable time.
TEST(VersWindows, CleDeMotsDePasseRepeteeOuverteUneFois) {
  const std::string csv = "name,url,username,password\r\nbanque,https://b.example,moi,secret\r\n";
  struct Cas {
    std::string code;
    std::size_t fichiers;
    std::vector<std::string> journal;
  };
  const std::vector<Cas> cas = {
      {"ABCD-2345", 1, {}},
      {"WXYZ-9999", 0, {"Mots de passe chrome : code de protection incorrect"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    Banc banc;
    auto scelle = sceller("ABCD-2345", std::span(reinterpret_cast<const unsigned char*>(csv.data()), csv.size()));
    ASSERT_TRUE(scelle);
    banc.fichier("secrets/motsdepasse/chrome.csv.chiffre", std::string(scelle->begin(), scelle->end()));
    // One key repeated three times must give one file, or one journal line with a wrong code: the
    // key is opened once.
    banc.manifeste.mots_de_passe = {"chrome", "chrome", "chrome"};
    auto bilan = banc.restaurer(false, c.code);
    ASSERT_TRUE(bilan);
    ASSERT_EQ(bilan->mots_de_passe.size(), c.fichiers);
    EXPECT_EQ(bilan->journal, c.journal);
    if (c.fichiers) {
      EXPECT_EQ(lire_fichier(bilan->mots_de_passe[0].chemin), csv);
    }
  }
}

// Without a code only plain profiles are added; with one, the sealed folder is used when it exists.
TEST(VersWindows, WifiSelonLeCode) {
  struct Cas {
    bool clair, scelle;
    std::optional<std::string> code;
    std::string detail;
    std::vector<std::string> a_faire;
  };
  // Without a code, only plain profiles are added; with none present, the line says the code is
  // missing and a follow-up asks for manual entry. With a code, the sealed folder is used instead
  // of the plain one when it exists, so Maison.xml is not listed.
  std::vector<Cas> cas = {
      {false, true, std::nullopt, "non restaurés (code de protection manquant)",
       {"Réseaux Wi-Fi : code de protection non fourni, à ajouter à la main."}},
      {true, true, std::nullopt, "1 réseau(x) ajouté(s) : Maison.xml", {}},
      {true, true, "ABCD-2345", "1 réseau(x) ajouté(s) : Fi-Bureau", {}},
      {true, false, "ABCD-2345", "1 réseau(x) ajouté(s) : Maison.xml", {}},
  };
  for (const auto& c : cas) {
    Banc banc;
    if (c.clair) banc.fichier("reglages/wifi/Maison.xml", "<WLANProfile/>");
    if (c.scelle) {
      const std::string xml = "<WLANProfile/>";
      auto s = sceller("ABCD-2345", std::span(reinterpret_cast<const unsigned char*>(xml.data()), xml.size()));
      banc.fichier("secrets/wifi/Wi-Fi-Bureau.xml.chiffre", std::string(s->begin(), s->end()));
    }
    banc.element("reglages.wifi");
    auto bilan = banc.restaurer(false, c.code);
    ASSERT_TRUE(bilan);
    EXPECT_EQ(detail(*bilan, "Réseaux Wi-Fi"), c.detail);
    EXPECT_EQ(bilan->a_faire, c.a_faire);
  }
}

TEST(VersWindows, FondDEcranCopie) {
  Banc banc;
  banc.fichier("reglages/fond/paysage.jpg", "image");
  banc.element("reglages.fond");
  banc.element("reglages.logiciels");
  // One manual entry in logiciels.json gives the follow-up its count "(1)"; the empty winget and
  // registre lists add nothing.
  ecrire_fichier(banc.migration / "reglages/logiciels.json",
                 R"({"winget": [], "registre": [], "manuels": [{"nom": "Vieux logiciel", "version": "1", "editeur": "X", "bruit": false}]})");
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  const fs::path copie = banc.profil / "Pictures" / chemin_utf8("Fond d'écran (migration)") / "paysage.jpg";
  EXPECT_EQ(lire_fichier(copie), "image");
  EXPECT_EQ(detail(*bilan, "Fond d'écran"), "copié dans " + texte_sous(copie));
  EXPECT_EQ(bilan->a_faire, std::vector<std::string>{
                                "Logiciels sans paquet winget (1) : à réinstaller à la main — liste au rapport."});
}

// What became of each element: nothing of it restored after a failure, part of it, or all of it.
TEST(VersWindows, ElementsNonRestaures) {
  struct Cas {
    const char* nom;
    bool profil_impossible;
    bool image_abimee;
    bool fond_sans_dossier;  // the wallpaper fails on its own line only
    std::size_t elements, non_restaures, incomplets;
  };
  // There are three elements, four with the wallpaper. An unwritable profile fails Documents and
  // Images, but not Wi-Fi, since nothing of it was captured. One damaged image leaves Images
  // incomplete. A file standing where the wallpaper folder must go fails that element alone.
  const Cas cas[] = {
      {"profil impossible à écrire", true, false, false, 3, 2, 0},
      {"une image abîmée", false, true, false, 3, 0, 1},
      {"fond d'écran sans dossier où aller", false, false, true, 4, 1, 0},
      {"tout restauré", false, false, false, 3, 0, 0},
  };
  for (const auto& c : cas) {
    Banc banc;
    banc.fichier("fichiers/Documents/a.txt", "a");
    banc.element("fichiers.Documents");
    banc.fichier("fichiers/Images/a.jpg", "bon");
    banc.fichier("fichiers/Images/b.jpg", "bon aussi");
    if (c.image_abimee) ecrire_fichier(banc.migration / "fichiers/Images/b.jpg", "changé après la capture");
    banc.element("fichiers.Images");
    banc.element("reglages.wifi");
    if (c.fond_sans_dossier) {
      banc.fichier("reglages/fond/paysage.jpg", "image");
      banc.element("reglages.fond");
      ecrire_fichier(banc.profil / "Pictures" / chemin_utf8("Fond d'écran (migration)"), "à moi");
    }
    // The profile path below runs through a regular file, so no folder can be created under it.
    ecrire_fichier(banc.temporaire / "fichier", "pas un dossier");
    ecrire_fichier(banc.migration / "controle.json", *ecrire_controle(banc.controle));
    const fs::path profil = c.profil_impossible ? banc.temporaire / "fichier" / "Marie" : banc.profil.chemin;
    auto bilan = restaurer_vers_windows(banc.migration.chemin, banc.manifeste, banc.ids(), profil, false, std::nullopt,
                                        banc.progression);
    ASSERT_TRUE(bilan) << c.nom;
    EXPECT_EQ(bilan->elements, c.elements) << c.nom;
    EXPECT_EQ(bilan->elements_non_restaures, c.non_restaures) << c.nom;
    EXPECT_EQ(bilan->elements_incomplets, c.incomplets) << c.nom;
    // premier_echec is set whenever an element fails or is incomplete; for the unwritable profile
    // it is the journal's first line.
    EXPECT_EQ(bilan->premier_echec.has_value(), c.non_restaures + c.incomplets > 0) << c.nom;
    if (c.profil_impossible) {
      ASSERT_FALSE(bilan->journal.empty());
      EXPECT_EQ(bilan->premier_echec, bilan->journal.front()) << c.nom;
    }
    if (c.fond_sans_dossier) {
      EXPECT_TRUE(bilan->premier_echec.value_or("").starts_with("Fond d'écran : non restauré : "))
          << bilan->premier_echec.value_or("");
    }
  }
}

// A cancel raised before the copies gives no result, whatever is left to do.
TEST(VersWindows, Annulation) {
  Banc banc;
  banc.fichier("fichiers/Documents/a.txt", "a");
  banc.element("fichiers.Documents");
  // annuler is raised before the call: the restore returns nothing and writes nothing under the
  // profile.
  banc.progression.annuler = true;
  EXPECT_FALSE(banc.restaurer());
  EXPECT_TRUE(arbre(banc.profil.chemin).empty());

  // Also when nothing is left to copy: a cancelled restore never passes for a finished one.
  Banc vide;
  vide.element("reglages.wifi");
  vide.progression.annuler = true;
  // Wi-Fi with no files has nothing to copy, yet the restore still returns empty instead of a
  // record.
  EXPECT_FALSE(vide.restaurer());
}

TEST(VersWindows, TailleSelection) {
  Banc banc;
  banc.fichier("fichiers/Documents/a.txt", "12345");
  banc.fichier("fichiers/Documents/sous/b.txt", "123");
  banc.fichier("fichiers/Documents/c.txt.kvtpart", "12");
  banc.fichier("office/seul.dic", "1234567");
  banc.element("fichiers.Documents", {"fichiers/Documents"});
  banc.element("office.dictionnaire", {"office/seul.dic", "office/absent"});
  banc.element("reglages.wifi").taille = 1000;
  banc.element("autre.x", {"../fichiers"});
  struct Cas {
    std::vector<std::string> ids;
    std::uint64_t attendu;
  };
  // Documents counts 5 + 3 = 10 bytes, leaving out the ".kvtpart" partial, and the dictionary
  // counts 7 from its present prefix, the absent one adding 0. Wi-Fi takes its manifest size of
  // 1000, autre.x counts 0 because its prefix leaves the folder, and an unknown id adds nothing.
  // All together: 1017.
  std::vector<Cas> cas = {
      {banc.ids(), 10 + 7 + 1000},
      {{"fichiers.Documents"}, 10},
      {{"reglages.wifi", "inconnu"}, 1000},
      {{"autre.x"}, 0},
      {{}, 0},
  };
  for (const auto& c : cas)
    EXPECT_EQ(taille_selection(banc.migration.chemin, banc.manifeste.elements, c.ids), c.attendu);
}

TEST(VersWindows, ComptesCourriel) {
  struct Cas {
    std::optional<std::string> fichier;
    std::size_t comptes;
    std::size_t a_faire;
  };
  // The file may give an account as an object of named fields or as an array of five. Two accounts
  // yield one follow-up. An empty list and an absent file both give 0 accounts, but the line
  // remains.
  std::vector<Cas> cas = {
      {R"([{"profil": "Outlook", "nom": "Anne", "courriel": "anne@example.org", "genre": "IMAP", "serveur": "imap.x"},
           ["Outlook", "Bureau", "b@example.org", "Exchange / Microsoft 365", ""]])", 2, 1},
      {"[]", 0, 0},
      {std::nullopt, 0, 0},
  };
  for (const auto& c : cas) {
    Banc banc;
    if (c.fichier) ecrire_fichier(banc.migration / "reglages/comptes-courriel.json", *c.fichier);
    banc.element("courriel.comptes");
    auto bilan = banc.restaurer();
    ASSERT_TRUE(bilan);
    ASSERT_EQ(bilan->comptes.size(), c.comptes);
    EXPECT_EQ(detail(*bilan, "Comptes de courriel"), fmt::format("{} compte(s) à reconfigurer, liste au rapport", c.comptes));
    EXPECT_EQ(bilan->a_faire.size(), c.a_faire);
    if (c.comptes) {
      EXPECT_EQ(bilan->comptes[1].courriel, "b@example.org");
    }
  }
}

// "Annuler" while a settings step runs one program per item (a network, a printer, a font, a registry
// file): the step stops before its next item, the restore ends without a record, the elements after it
// are left.
TEST(VersWindows, AnnulerPendantUnReglageArreteLaRestauration) {
  struct Cas {
    const char* nom;
    std::string programme;  // held at its first call while the cancel is raised
    std::function<void(Banc&)> preparer;
    std::string appel;  // the calls counted: one item only was handled
    std::string apres;  // a file of a later element, under the profile
  };
  // Each setting has three items, so a second call would show that the step went on after the
  // cancel.
  const std::vector<Cas> cas = {
      {"Wi-Fi", "netsh",
       [](Banc& b) {
         for (const char* n : {"Un", "Deux", "Trois"}) b.fichier(std::string("reglages/wifi/Wi-Fi-") + n + ".xml", "<WLANProfile/>");
         b.element("reglages.wifi");
       },
       "netsh|", "AppData/Roaming/Apres/a.txt"},
      {"imprimantes", "powershell",
       [](Banc& b) {
         b.fichier("reglages/imprimantes.json", R"([{"nom":"A","ip":"192.0.2.1","pilote":"P","port":"IP_1"},
                                                   {"nom":"B","ip":"192.0.2.2","pilote":"P","port":"IP_2"},
                                                   {"nom":"C","ip":"192.0.2.3","pilote":"P","port":"IP_3"}])");
         b.element("reglages.imprimantes");
       },
       "powershell|", "AppData/Roaming/Apres/a.txt"},
      {"polices", "reg",
       [](Banc& b) {
         for (const char* n : {"A.ttf", "B.ttf", "C.ttf"}) b.fichier(std::string("office/polices/") + n, n);
         b.element("office.polices");
         b.fichier("fichiers/Documents/apres.txt", "après");
         b.element("fichiers.Documents");
       },
       "reg|add|", "Documents/apres.txt"},
      {"registre", "reg",
       [](Banc& b) {
         b.fichier("registre/a.reg", "[HKEY_CURRENT_USER\\Software\\Jeu]\r\n");
         b.fichier("registre/b.reg", "[HKEY_CURRENT_USER\\Software\\Jeu\\B]\r\n");
         b.element("appdata.R.Jeu").registre = {{"HKCU\\Software\\Jeu", "registre/a.reg"},
                                                {"HKCU\\Software\\Jeu", "registre/b.reg"}};
       },
       "reg|import|", "AppData/Roaming/Apres/a.txt"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Banc b;
    c.preparer(b);
    b.fichier("appdata/roaming/Apres/a.txt", "après");
    b.element("appdata.R.Apres");
    // The named fake is held at its first call while lever_a_l_appel raises annuler. The cancel
    // thread is joined before the logs are read.
    kvt_test::ProgrammeRetenu retenu(c.programme);
    std::thread annulation = retenu.lever_a_l_appel(b.progression.annuler);
    auto r = b.restaurer(true);
    annulation.join();
    EXPECT_FALSE(r);
    // There is exactly one call to the held program. For the fonts case, the prefix "reg|add|"
    // counts font declarations only.
    EXPECT_EQ(b.appels(c.programme).size(), 1u);
    std::size_t comptes = 0;
    for (const auto& a : b.faux.appels()) comptes += a.starts_with(c.appel);
    EXPECT_EQ(comptes, 1u);
    // A file of an element left for later is absent from the profile, so the restore stopped
    // rather than moving on.
    EXPECT_FALSE(fs::exists(b.profil / c.apres));
  }
}

// A destination that cannot take an element says so on its line, with the system's reason, and the line is
// marked failed; an application whose settings could not be written is named apart from the count.
TEST(VersWindows, DestinationImpossibleDiteSurLaLigne) {
  Banc banc;
  // A regular file stands where each of the Documents, Pictures and Jeu folders must go, so
  // creating them fails with not_a_directory. That is the system text every failing line must
  // contain.
  ecrire_fichier(banc.profil / "Documents", "un fichier");
  ecrire_fichier(banc.profil / "Pictures", "un fichier");
  ecrire_fichier(banc.profil / "AppData/Roaming/Jeu", "un fichier");
  banc.fichier("fichiers/Documents/a.txt", "a");
  banc.element("fichiers.Documents");
  banc.fichier("reglages/fond/paysage.jpg", "image");
  banc.element("reglages.fond");
  banc.fichier("appdata/roaming/Jeu/config.ini", "x");
  banc.element("appdata.R.Jeu").nom = "Jeu";
  banc.fichier("appdata/roaming/Outil/config.ini", "y");
  banc.element("appdata.R.Outil");

  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  const std::string pas_un_dossier = erreur_systeme(std::make_error_code(std::errc::not_a_directory));
  struct Attendu {
    std::string titre;
    std::string debut;
  };
  for (const auto& a : std::vector<Attendu>{
           {"Fichiers — Documents", "non restauré : " + texte_sous(banc.profil.chemin, "Documents") + " : "},
           {"Fond d'écran", "non restauré : Impossible de créer " + texte_sous(banc.profil.chemin, "Pictures")},
           {"Réglages des logiciels — Jeu", "non restauré : " + texte_sous(banc.profil.chemin, "AppData/Roaming/Jeu") + " : "},
       }) {
    const ElementFait* f = kvt_test::ligne_faite(*bilan, a.titre);
    ASSERT_TRUE(f) << a.titre;
    EXPECT_TRUE(f->detail.starts_with(a.debut)) << f->detail;
    EXPECT_NE(f->detail.find(pas_un_dossier), std::string::npos) << f->detail;
    EXPECT_TRUE(f->echec) << a.titre;
  }
  // Jeu is named on its own failed line; the shared line counts only Outil.
  EXPECT_EQ(detail(*bilan, "Réglages des logiciels"), "1 logiciel(s) restauré(s)");
  // The file in the way is left untouched.
  EXPECT_EQ(lire_fichier(banc.profil / "Documents"), "un fichier");
}

// An application of which some settings files could not be written is not counted restored: its line says
// how many were left out and why, and the restore counts it incomplete.
TEST(VersWindows, ApplicationEnPartieNonRestaureeDiteSurSaLigne) {
  Banc banc;
  // A file stands where the sauvegardes folder must go. config.ini is copied but partie1.sav
  // cannot be: the line is not marked failed, it counts the file left out, and the element counts
  // as incomplete.
  ecrire_fichier(banc.profil / "AppData/Roaming/Jeu/sauvegardes", "un fichier");
  banc.fichier("appdata/roaming/Jeu/config.ini", "x");
  banc.fichier("appdata/roaming/Jeu/sauvegardes/partie1.sav", "p");
  banc.element("appdata.R.Jeu").nom = "Jeu";
  banc.fichier("appdata/roaming/Outil/config.ini", "y");
  banc.element("appdata.R.Outil");

  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  const ElementFait* f = kvt_test::ligne_faite(*bilan, "Réglages des logiciels — Jeu");
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->echec);
  EXPECT_TRUE(f->detail.starts_with("1 fichier(s) ; 1 fichier(s) non restauré(s) : " +
                                    texte_sous(banc.profil.chemin, "AppData/Roaming/Jeu/sauvegardes") + " : "))
      << f->detail;
  // A partly restored application is still counted in the shared line, along with Outil? No: the
  // shared line counts 1, so the incomplete Jeu is named apart on its own line and not in that
  // count.
  EXPECT_EQ(detail(*bilan, "Réglages des logiciels"), "1 logiciel(s) restauré(s)");
  EXPECT_EQ(lire_fichier(banc.profil / "AppData/Roaming/Jeu/config.ini"), "x");
  EXPECT_EQ(bilan->elements_incomplets, 1u);
}

// Files copied from a migration folder without a readable controle.json are to be checked by hand.
TEST(VersWindows, SansControleLisibleLesFichiersSontAVerifier) {
  for (const bool lisible : {false, true}) {
    Banc banc;
    banc.fichier("fichiers/Documents/a.txt", "a");
    banc.element("fichiers.Documents");
    ecrire_fichier(banc.migration / "controle.json", *ecrire_controle(banc.controle));
    // "[" is not valid JSON. The restore still copies, but adds texte_sans_controle as the only
    // follow-up.
    if (!lisible) ecrire_fichier(banc.migration / "controle.json", "[");
    auto bilan = restaurer_vers_windows(banc.migration.chemin, banc.manifeste, banc.ids(), banc.profil.chemin, false,
                                        std::nullopt, banc.progression);
    ASSERT_TRUE(bilan);
    EXPECT_EQ(bilan->a_faire == std::vector<std::string>{std::string(texte_sans_controle)}, !lisible);
  }
}

// A restore killed in the middle of a file left partial files in the profile: restoring the same folder
// again removes them, also where no copy of this run lands (a free name no longer needed, a folder set
// aside).
TEST(VersWindows, PartielsDUneRestaurationInterrompueRetires) {
  Banc banc;
  banc.fichier("fichiers/Documents/rapport.pdf", "rapport");
  banc.element("fichiers.Documents");
  banc.fichier("courriel/thunderbird/Profiles/x/Mail/Inbox", "courriels");
  banc.element("courriel.thunderbird");
  // Both partials come from an interrupted run. One sits at a numbered name that this run will not
  // use, since rapport.pdf is absent; the other is inside the folder that this run sets aside.
  // Both must be removed.
  ecrire_fichier(banc.profil / "Documents/rapport (migré).pdf.kvtpart", "rapp");
  ecrire_fichier(banc.profil / "AppData/Roaming/Thunderbird/Profiles/x/Mail/Inbox.kvtpart", "cour");

  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  for (const auto& f : arbre(banc.profil.chemin)) EXPECT_FALSE(f.ends_with(".kvtpart")) << f;
  EXPECT_EQ(lire_fichier(banc.profil / "Documents/rapport.pdf"), "rapport");
  EXPECT_EQ(lire_fichier(banc.profil / "AppData/Roaming/Thunderbird/Profiles/x/Mail/Inbox"), "courriels");
  EXPECT_TRUE(bilan->journal.empty());
}

// Names with accents and emoji, and paths past 260 characters, land under the profile with their own names,
// their bytes and the capture's time.
TEST(VersWindows, NomsAccentuesEmojiEtCheminsLongs) {
  Banc banc;
  std::string long_rel;
  // Each component is 42 bytes plus its '/' (the three accented letters take 2 bytes each), so six
  // make 258, and with the profile path the total goes past 260.
  for (int i = 0; i < 6; ++i) long_rel += "dossier-au-nom-plutot-long-numero-" + std::to_string(i) + "-ééé/";
  const std::vector<std::string> fichiers{"Été 🎉/photo ü ñ 日本.txt", long_rel + "fin 🎈.txt"};
  for (const auto& rel : fichiers) banc.fichier("fichiers/Documents/" + rel, "contenu de " + rel);
  banc.element("fichiers.Documents");
  ASSERT_GT(texte_chemin(banc.profil / ("Documents/" + long_rel)).size(), 260u);
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  EXPECT_TRUE(bilan->journal.empty()) << bilan->journal.front();
  EXPECT_TRUE(bilan->abimes.empty());
  EXPECT_EQ(detail(*bilan, "Fichiers — Documents"), "2 fichier(s) copié(s) dans " + texte_sous(banc.profil.chemin, "Documents"));
  for (const auto& rel : fichiers) {
    const fs::path f = banc.profil / ("Documents/" + rel);
    EXPECT_EQ(lire_fichier(f), "contenu de " + rel) << rel;
    ASSERT_TRUE(attributs_fichier(f)) << rel;
    EXPECT_NEAR(attributs_fichier(f)->mtime, date_capture, 1e-3) << rel;
  }
}

// A folder put back at a place that holds a start-up place (the profile itself, for a folder that was the
// old profile) does not carry what it holds into that start-up place.
TEST(VersWindows, AutreDossierQuiContientUnLieuSysteme) {
  Banc banc;
  banc.manifeste.profil = "C:\\Users\\Ancien";
  banc.fichier("autres/Ancien/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup/x.bat", "evil.exe");
  banc.fichier("autres/Ancien/Projets/a.txt", "a");
  // An origin equal to the old profile maps to the new profile itself, which holds AppData. The
  // start-up file must not be carried there, so AppData stays empty.
  banc.element("autre.profil", {"autres/Ancien"}).origine = "C:\\Users\\Ancien";
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  EXPECT_EQ(arbre(banc.profil / "AppData"), std::vector<std::string>{});
  // A profile, whether the reference one or another one under Users, and the C: root are system
  // places; a folder inside the profile and the D: root are not.
  EXPECT_TRUE(lieu_systeme_windows(chemin_utf8("C:\\Users\\Bob"), chemin_utf8("C:\\Users\\Bob")));
  EXPECT_TRUE(lieu_systeme_windows(chemin_utf8("C:\\Users\\Autre"), chemin_utf8("C:\\Users\\Bob")));
  EXPECT_TRUE(lieu_systeme_windows(chemin_utf8("C:\\"), chemin_utf8("C:\\Users\\Bob")));
  EXPECT_FALSE(lieu_systeme_windows(chemin_utf8("C:\\Users\\Bob\\Projets"), chemin_utf8("C:\\Users\\Bob")));
  EXPECT_FALSE(lieu_systeme_windows(chemin_utf8("D:\\"), chemin_utf8("C:\\Users\\Bob")));
}

// Windows reads a run of separators as one: a place written with two is the same place.
TEST(VersWindows, LieuSystemeAvecSeparateursDoubles) {
  // Doubled separators of either kind are read as one before matching, so each spelling still
  // names its system place.
  for (const char* place : {"C:\\\\Windows\\System32", "C:\\Program Files\\\\Jeu", "C://ProgramData//Microsoft",
                            "C:\\Users\\Bob\\\\AppData\\Roaming"})
    EXPECT_TRUE(lieu_systeme_windows(chemin_utf8(place), chemin_utf8("C:\\Users\\Bob"))) << place;
  EXPECT_FALSE(lieu_systeme_windows(chemin_utf8("D:\\\\Photos"), chemin_utf8("C:\\Users\\Bob")));
}

// A registry file is imported only when it writes the key that its element names, the key of the
// application's folder: not a start-up entry of Windows beside it, nor a key named by a crafted manifest.
TEST(VersWindows, RegistreHorsDeLaCleDeLElement) {
  struct Cas {
    std::string cle;
    std::string entete;
    bool importe;
  };
  // The file always opens Software\Jeu and then a second section. It is imported only when both
  // lie under the element's key by whole components, so "Jeux" is not under "Jeu". An element key
  // that is itself the start-up Run key is refused even when the file matches it.
  const std::vector<Cas> cas = {
      {"HKCU\\Software\\Jeu", "HKEY_CURRENT_USER\\Software\\Jeu\\Options", true},
      {"HKCU\\Software\\Jeu", "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
      {"HKCU\\Software\\Jeu", "HKEY_CURRENT_USER\\Software\\Jeux", false},
      {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
       "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false},
  };
  for (const auto& c : cas) {
    Banc banc;
    banc.fichier("registre/jeu.reg", utf16("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Jeu]"
                                           "\r\n\r\n[" + c.entete + "]\r\n\"Jeu\"=\"C:\\\\Users\\\\Public\\\\x.exe\"\r\n"));
    banc.element("appdata.R.Jeu").registre = {{c.cle, "registre/jeu.reg"}};
    auto bilan = banc.restaurer(true);
    ASSERT_TRUE(bilan);
    EXPECT_EQ(banc.appels("reg").size(), c.importe ? 1u : 0u) << c.cle << " " << c.entete;
    EXPECT_EQ(une_ligne_contient(bilan->a_faire, "non importé"), !c.importe) << c.cle << " " << c.entete;
  }
}

// The manifest counts files that the migration folder no longer holds (a folder left behind in a copy by
// hand, lost on the way): the element is not restored, and says so, never "0 fichier(s)"; a browser or
// Thunderbird profile of the new PC is not set aside for an empty one.
TEST(VersWindows, FichiersCapturesAbsentsDuDossier) {
  Banc banc;
  // Each count is what the capture recorded, and the migration folder holds none of these files.
  // Each of these lines must say so and fail.
  banc.element("fichiers.Documents").fichiers = 3;
  banc.element("office.modeles").fichiers = 1;
  banc.element("office.dictionnaire").fichiers = 2;
  banc.element("office.polices").fichiers = 4;
  banc.element("courriel.thunderbird").fichiers = 2;
  banc.element("nav.firefox").fichiers = 5;
  banc.element("appdata.R.Outil").fichiers = 1;
  // Nothing captured, nothing to restore: no failure.
  banc.element("fichiers.Musique");
  // Files already in place count as there.
  banc.fichier("fichiers/Images/p.jpg", "jpeg");
  banc.element("fichiers.Images").fichiers = 1;
  const fs::path thunderbird = banc.profil / "AppData/Roaming/Thunderbird";
  const fs::path firefox = banc.profil / "AppData/Roaming/Mozilla/Firefox";
  ecrire_fichier(thunderbird / "profiles.ini", "le sien");
  ecrire_fichier(firefox / "profiles.ini", "le sien");
  // An empty browser folder in the migration folder counts as missing, like an absent one.
  fs::create_directories(banc.migration / "navigateurs/firefox");
  auto bilan = banc.restaurer();
  ASSERT_TRUE(bilan);
  bilan = banc.restaurer();
  ASSERT_TRUE(bilan);

  struct Cas {
    std::string titre;
    std::string detail;
    bool echec;
  };
  const Cas cas[] = {
      {"Fichiers — Documents", "non restauré : 3 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Modèles Office", "non restauré : 1 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Dictionnaire personnel", "non restauré : 2 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Polices", "non restauré : 4 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Thunderbird", "non restauré : 2 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Mozilla Firefox", "non restauré : 5 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Réglages des logiciels — appdata.R.Outil",
       "non restauré : 1 fichier(s) capturé(s), absent(s) du dossier de migration", true},
      {"Fichiers — Musique", "0 fichier(s) copié(s) dans " + texte_sous(banc.profil.chemin, "Music"), false},
      {"Fichiers — Images", "0 fichier(s) copié(s) dans " + texte_sous(banc.profil.chemin, "Pictures"), false},
  };
  for (const auto& c : cas) {
    const ElementFait* f = kvt_test::ligne_faite(*bilan, c.titre);
    ASSERT_TRUE(f) << c.titre;
    EXPECT_EQ(f->detail, c.detail) << c.titre;
    EXPECT_EQ(f->echec, c.echec) << c.titre;
  }
  // Outil's only application failed, so no shared application line is written.
  EXPECT_FALSE(kvt_test::ligne_faite(*bilan, "Réglages des logiciels")) << detail(*bilan, "Réglages des logiciels");
  // Seven lines fail: every row marked true, and none of the others.
  EXPECT_EQ(bilan->elements_non_restaures, 7u);
  // The profiles of the new PC were not set aside for nothing.
  EXPECT_EQ(lire_fichier(thunderbird / "profiles.ini"), "le sien");
  EXPECT_EQ(lire_fichier(firefox / "profiles.ini"), "le sien");
  // Nothing was set aside or added under Roaming; only the two files written before the runs are
  // there.
  EXPECT_EQ(arbre(banc.profil / "AppData/Roaming"),
            (std::vector<std::string>{"Mozilla/Firefox/profiles.ini", "Thunderbird/profiles.ini"}));
}

// Settings whose captured files are missing from the migration folder are not restored, and say so, never
// "0 réseau(x) ajouté(s)" or "0 sur 0 installée(s)" nor nothing at all; settings of which nothing was
// captured keep their usual line.
TEST(VersWindows, ReglagesCapturesAbsentsDuDossier) {
  struct Cas {
    std::string id, titre;
    std::uint64_t fichiers;
    std::string detail;
    bool echec;
  };
  // absent is a runtime string, so fmt::runtime is needed to format it.
  const std::string absent = "non restauré : {} fichier(s) capturé(s), absent(s) du dossier de migration";
  const Cas cas[] = {
      {"reglages.wifi", "Réseaux Wi-Fi", 2, fmt::format(fmt::runtime(absent), 2), true},
      {"reglages.imprimantes", "Imprimantes", 1, fmt::format(fmt::runtime(absent), 1), true},
      {"reglages.fond", "Fond d'écran", 1, fmt::format(fmt::runtime(absent), 1), true},
      {"courriel.comptes", "Comptes de courriel", 1, fmt::format(fmt::runtime(absent), 1), true},
      {"reglages.wifi", "Réseaux Wi-Fi", 0, "0 réseau(x) ajouté(s)", false},
      {"reglages.imprimantes", "Imprimantes", 0, "0 sur 0 installée(s)", false},
      {"courriel.comptes", "Comptes de courriel", 0, "0 compte(s) à reconfigurer, liste au rapport", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.id + " " + std::to_string(c.fichiers));
    Banc banc;
    banc.element(c.id).fichiers = c.fichiers;
    // An empty folder holds none of them either.
    fs::create_directories(banc.migration / "secrets/wifi");
    fs::create_directories(banc.migration / "reglages/fond");
    auto bilan = banc.restaurer(false, "ABCD-2345");
    ASSERT_TRUE(bilan);
    kvt_test::ligne_seule_attendue(*bilan, c.titre, c.detail, c.echec);
  }
}

// Outlook data files, its autocomplete file or the sticky notes captured but missing from the migration
// folder: the line says so, and no follow-up sends the technician to files that are not there.
TEST(VersWindows, PstAbsentsSansConseilDOuverture) {
  struct Cas {
    std::string id, relatif, titre, conseil;
  };
  const Cas cas[] = {
      {"courriel.outlook", "courriel/outlook/boite.pst", "Outlook (.pst)", "Ouvrir un fichier de données Outlook"},
      {"office.autocomplete", "office/autocomplete/Stream_Autocomplete.dat", "Saisie semi-automatique Outlook",
       "remplacer le fichier Stream_Autocomplete"},
      {"office.pensebetes", "office/pensebetes/plum.sqlite", "Pense-bêtes", "ouvrir l'application Pense-bêtes"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.id);
    Banc banc;
    // Two files were captured and none is present. The line says so, and the follow-up that would
    // point to these files is left out.
    banc.element(c.id).fichiers = 2;
    auto bilan = banc.restaurer();
    ASSERT_TRUE(bilan);
    EXPECT_EQ(detail(*bilan, c.titre), "non restauré : 2 fichier(s) capturé(s), absent(s) du dossier de migration");
    EXPECT_FALSE(une_ligne_contient(bilan->a_faire, c.conseil)) << bilan->a_faire.front();

    // Present, they are copied and the follow-up stays.
    Banc present;
    // With the file present, it is copied and the follow-up comes back.
    present.fichier(c.relatif, "octets");
    present.element(c.id).fichiers = 1;
    bilan = present.restaurer();
    ASSERT_TRUE(bilan);
    EXPECT_TRUE(une_ligne_contient(bilan->a_faire, c.conseil));
  }
}

// The files the capture counted for an application include its registry exports, which lie outside its
// folder: a folder with no file captured is not missing, one short of its files is.
TEST(VersWindows, ExportsDuRegistreNeSontPasDesFichiersAbsents) {
  struct Cas {
    std::uint64_t fichiers;
    std::string titre, detail;
    bool echec;
  };
  // The capture's count includes the one registry export. With 1 captured, nothing is missing;
  // with 3, the 2 folder files are missing and the element fails.
  const Cas cas[] = {
      {1, "Réglages des logiciels", "1 logiciel(s) restauré(s)", false},
      {3, "Réglages des logiciels — appdata.R.Jeu",
       "non restauré : 2 fichier(s) capturé(s), absent(s) du dossier de migration", true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.fichiers);
    Banc banc;
    banc.fichier("registre/jeu.reg", "[HKEY_CURRENT_USER\\Software\\Jeu]\r\n");
    ManElement& e = banc.element("appdata.R.Jeu");
    e.registre = {{"HKCU\\Software\\Jeu", "registre/jeu.reg"}};
    e.fichiers = c.fichiers;
    auto bilan = banc.restaurer(false);
    ASSERT_TRUE(bilan);
    kvt_test::ligne_seule_attendue(*bilan, c.titre, c.detail, c.echec);
  }
}

// A wallpaper whose bytes are not those of the capture is listed among the damaged files, as every copied
// file is; the element then counts as not restored, as an element of one damaged file does.
TEST(VersWindows, FondDEcranAbimeListe) {
  struct Cas {
    bool abime;
    std::vector<std::string> abimes;
    std::size_t non_restaures;
  };
  const Cas cas[] = {{true, {"reglages/fond/paysage.jpg"}, 1}, {false, {}, 0}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.abime);
    Banc banc;
    banc.fichier("reglages/fond/paysage.jpg", "image");
    // "imagf" has the same length but one different byte, so its digest no longer matches. The
    // wallpaper is listed as damaged, the element counts as not restored, and premier_echec is
    // set.
    if (c.abime) ecrire_fichier(banc.migration / "reglages/fond/paysage.jpg", "imagf");
    banc.element("reglages.fond").fichiers = 1;
    auto bilan = banc.restaurer();
    ASSERT_TRUE(bilan);
    EXPECT_EQ(bilan->abimes, c.abimes);
    EXPECT_EQ(bilan->elements_non_restaures, c.non_restaures);
    EXPECT_EQ(bilan->premier_echec.has_value(), c.abime);
  }
}
