/*
 * Runs the program's --essai-restaurer mode as a separate process against a migration folder built
 * on disk, then checks its printed lines, the restored tree and the temporary files it leaves.
 * Each test builds a Banc: it points KVT_FAUX_SORTIES and TMPDIR at fresh folders, seeds the
 * canned printer answers and builds a Migration, whose controle.json and manifest.json are written
 * from everything recorded before them. essai then runs the program, and arbre and Banc::appels
 * read back what it did. The cases are a full restore run twice, a wrong or missing protection
 * code, a folder without a manifest, and a run given only the folder.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commun/empreinte.h"
#include "commun/texte.h"
#include "elements/controle.h"
#include "elements/manifeste.h"
#include "plateforme/fichiers.h"
#include "secret/scelle.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

// Modification time given to each file written through fichier; restored files are expected to
// keep it to within a millisecond, so the half second also checks that fractional times survive.
constexpr double date_capture = 1600000000.5;
// Protection code that seals the Wi-Fi profiles, the password CSV and the manifest's temoin;
// CodeFauxOuAbsent passes another code, or none.
const std::string code = "ABCD-2345";

// A small migration folder as a capture writes it: element files, a sealed password file, a registry
// export, controle.json and manifest.json, with one element whose path leaves the folder.
struct Migration {
  DossierTemporaire dossier;
  Controle controle;
  Manifeste manifeste;
  // Bytes of the files written with compte left true: 7 + 14 + 13 + 8 = 42 here. The expected
  // summary line shows this amount as both done and total.
  std::uint64_t octets = 0;

  // Writes one file, stamps its date and records its hex digest under its relative path in
  // controle; compte false keeps the registry export and the sealed secrets out of octets.
  void fichier(const std::string& rel, const std::string& contenu, bool compte = true) {
    ecrire_fichier(dossier / rel, contenu);
    fixer_date_ecriture(dossier / rel, date_capture);
    controle[rel] = empreinte_hex(std::string_view(contenu));
    if (compte) octets += contenu.size();
  }
  // Appends a manifest element whose prefixes are paths relative to the migration folder; the last
  // one appended is the one a registry export can be attached to.
  void element(std::string id, std::string nom, std::vector<std::string> prefixes) {
    ManElement e;
    e.id = std::move(id);
    e.nom = std::move(nom);
    e.prefixes = std::move(prefixes);
    manifeste.elements.push_back(std::move(e));
  }

  Migration() {
    fichier("fichiers/Documents/lettre.txt", "Bonjour");
    fichier("fichiers/Documents/sous/photo.jpg", "JPEG d'origine");
    element("fichiers.Documents", "Documents", {"fichiers/Documents"});
    fichier("navigateurs/chrome/Default/Bookmarks", "{\"roots\": {}}");
    element("nav.chrome", "Google Chrome", {"navigateurs/chrome"});
    fichier("appdata/roaming/Jeu/sauvegarde.dat", "niveau 3");
    element("appdata.R.Jeu", "Jeu", {"appdata/roaming/Jeu"});
    // Not counted in octets: the run lists this export as a to-do rather than importing it.
    fichier("registre/jeu.reg", "[HKEY_CURRENT_USER\\Software\\Jeu]\r\n", false);
    // Attaches the export to the Jeu element just appended; the expected to-do line names both the
    // key and this file.
    manifeste.elements.back().registre = {{"HKCU\\Software\\Jeu", "registre/jeu.reg"}};
    // Its only prefix climbs out of the folder: the run must refuse it with a to-do line and copy
    // nothing to it.
    element("autre.piege", "Piège", {"../dehors"});
    // Written without fichier, so it gets no controle entry and no stamped date.
    ecrire_fichier(dossier / "reglages/comptes-courriel.json",
                   R"([{"profil": "Outlook", "nom": "Anne", "courriel": "anne@example.org", "genre": "IMAP", )"
                   R"("serveur": "imap.example.org"}])");
    element("courriel.comptes", "Comptes de courriel", {});
    // Three profiles sealed with code. The expected output shows two added, and the third is
    // refused, which is the one error in the summary.
    for (const char* reseau : {"Wi-Fi-Maison", "WLAN-Bureau", "Wi-Fi-Refus"}) {
      const std::string xml = fmt::format("<WLANProfile><name>{}</name></WLANProfile>", reseau);
      auto profil = sceller(code, std::span(reinterpret_cast<const unsigned char*>(xml.data()), xml.size()));
      fichier(fmt::format("secrets/wifi/{}.xml.chiffre", reseau), std::string(profil->begin(), profil->end()), false);
    }
    element("reglages.wifi", "Réseaux Wi-Fi", {});
    // Three printers, one per canned answer Banc writes: already installed, driver missing, added.
    ecrire_fichier(dossier / "reglages/imprimantes.json", R"([
      {"nom": "Existe", "ip": "10.0.0.4", "pilote": "HP Universal", "port": "IP_1"},
      {"nom": "Salon", "ip": "10.0.0.5", "pilote": "Brother HL", "port": "IP_2"},
      {"nom": "Atelier", "ip": "10.0.0.6", "pilote": "Canon", "port": "IP_3"}])");
    element("reglages.imprimantes", "Imprimantes", {});

    // The password export is sealed like the profiles and is named in manifeste.mots_de_passe by
    // its browser key.
    const std::string csv = "name,url,username,password\r\nbanque,https://b.example,moi,secret\r\n";
    auto scelle = sceller(code, std::span(reinterpret_cast<const unsigned char*>(csv.data()), csv.size()));
    fichier("secrets/motsdepasse/chrome.csv.chiffre", std::string(scelle->begin(), scelle->end()), false);
    manifeste.mots_de_passe = {"chrome"};

    manifeste.app = app_manifeste;
    manifeste.format = format_manifeste;
    manifeste.version = version_manifeste;
    manifeste.mode = "migration";
    manifeste.profil = "C:\\Users\\Ancien";
    manifeste.client = "Client & Fils <b>";
    manifeste.tech = "Tech";
    // Sealed with the same code as the files, so a run given another code can detect the mismatch.
    manifeste.temoin = *sceller_temoin(code);
    // Written only after every fichier and element call, so the control file and manifest cover
    // every digest and element recorded.
    ecrire_fichier(dossier / "controle.json", *ecrire_controle(controle));
    ecrire_fichier(dossier / "manifest.json", *ecrire_manifeste(manifeste));
    // Altered after the capture.
    ecrire_fichier(dossier / "fichiers/Documents/sous/photo.jpg", "JPEG retouche!");
    // Same length and date as the original, so only the digest in controle shows the change; the
    // run lists the file as damaged and still copies it.
    fixer_date_ecriture(dossier / "fichiers/Documents/sous/photo.jpg", date_capture);
  }
};


// Runs the program itself with the given arguments after "--essai-restaurer".
struct Essai {
  // -1 until a run fills it in.
  int code = -1;
  std::vector<std::string> lignes;
};
// Puts the switch first, runs the built program through kvt_test::executer_programme with courant
// as its working folder, and keeps the exit code and the output lines.
Essai essai(const std::vector<std::string>& arguments, const fs::path& courant = ".") {
  std::vector<std::string> tout{"--essai-restaurer"};
  tout.insert(tout.end(), arguments.begin(), arguments.end());
  auto e = kvt_test::executer_programme(tout, "", courant);
  return {e.code, e.lignes()};
}

// Sorted relative paths with forward slashes for every non-directory entry below dossier, so trees
// compare regardless of iteration order.
std::vector<std::string> arbre(const fs::path& dossier) {
  std::vector<std::string> n;
  for (const auto& e : fs::recursive_directory_iterator(dossier))
    if (!e.is_directory()) n.push_back(fs::relative(e.path(), dossier).generic_string());
  std::sort(n.begin(), n.end());
  return n;
}

// Members are built in declaration order, so sorties and temporaire exist before the variables
// that point at them are set.
struct Banc {
  kvt_test::FauxProgrammes faux;
  DossierTemporaire sorties;
  DossierTemporaire temporaire;
  kvt_test::VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::VariableTemporaire var_tmp{"TMPDIR", temporaire.chemin.string()};
  Migration migration;
  DossierTemporaire cible;

  // The printer script answers: already there, driver missing, added.
  Banc() {
    // One powershell output file per printer name from imprimantes.json, each ending in CRLF.
    for (auto [mot, sortie] : {std::pair{"Existe", "EXISTE"}, {"Salon", "PILOTE"}, {"Atelier", "OK"}})
      ecrire_fichier(sorties / "powershell" / (std::string(mot) + ".sortie"), std::string(sortie) + "\r\n");
  }
  // Recorded calls whose line starts with the program name and a bar, such as "netsh|…"; the bar
  // keeps "reg" from matching a longer name that begins with it.
  std::vector<std::string> appels(const std::string& programme) const {
    std::vector<std::string> a;
    for (auto& l : faux.appels())
      if (l.starts_with(programme + "|")) a.push_back(l);
    return a;
  }
};

}  // namespace

TEST(EssaiRestaurer, RestaurationComplete) {
  Banc banc;
  const std::string t = banc.cible.chemin.string();
  auto e = essai({banc.migration.dossier.chemin.string(), t, code});
  EXPECT_EQ(e.code, 0);
  // Asserted before indexing: the last three lines hold paths that are checked one by one below.
  ASSERT_EQ(e.lignes.size(), 15u) << ::testing::PrintToString(e.lignes);
  const std::vector<std::string> attendues = {
      "  Fichiers — Documents : 2 fichier(s) copié(s) dans " + t + "/Documents",
      "  Google Chrome : 1 fichier(s) restauré(s)",
      "  Comptes de courriel : 1 compte(s) à reconfigurer, liste au rapport",
      "  Réseaux Wi-Fi : 2 réseau(x) ajouté(s) : Bureau, Fi-Maison",
      "  Imprimantes : 2 sur 3 installée(s) : Existe, Atelier",
      "  Réglages des logiciels : 1 logiciel(s) restauré(s)",
      "  À FAIRE : Élément « Piège » non restauré : dossier de migration invalide (chemin « ../dehors » : le nom « .. » "
      "désigne un dossier relatif).",
      "  À FAIRE : Outlook : ajouter les comptes de la liste du rapport (Fichier > Ajouter un compte).",
      "  À FAIRE : Imprimante « Salon » (10.0.0.5) : installer le pilote « Brother HL », puis l'ajouter.",
      "  À FAIRE : Registre HKCU\\Software\\Jeu : à importer depuis la session de l'utilisateur (registre/jeu.reg).",
      "  À FAIRE : Mots de passe des sites : les importer dans chaque navigateur (boutons de la fin de la migration), "
      "puis effacer les fichiers.",
      "  abîmés : [\"fichiers/Documents/sous/photo.jpg\"]",
  };
  // The first twelve lines are fixed text; the three after them contain temporary paths.
  EXPECT_EQ(std::vector<std::string>(e.lignes.begin(), e.lignes.begin() + 12), attendues);
  // The folder name ends in six random hex digits, so only its form is checked.
  const std::regex mots_de_passe("  mots de passe chrome : " + banc.temporaire.chemin.string() +
                                 "/Korvanet-mots-de-passe-[0-9a-f]{6}/Mots de passe Google Chrome\\.csv");
  EXPECT_TRUE(std::regex_match(e.lignes[12], mots_de_passe)) << e.lignes[12];
  const std::string total = taille_lisible(banc.migration.octets);
  const fs::path a = banc.migration.dossier.chemin;
  EXPECT_EQ(e.lignes[13], "  rapport : " + (a / "rapport-essai.html").string());
  // The refused Wi-Fi profile is the one journal line.
  EXPECT_EQ(e.lignes[14], fmt::format("  {} / {} — 1 erreur(s)", total, total));
  // Both pages beside the data, with the customer's name escaped.
  for (const char* page : {"rapport-essai.html", "fiche-essai.html"}) {
    const std::string html = lire_fichier(a / page);
    EXPECT_NE(html.find("Client &amp; Fils &lt;b&gt;"), std::string::npos) << page;
    EXPECT_EQ(html.find("Fils <b>"), std::string::npos) << page;
  }
  EXPECT_NE(lire_fichier(a / "rapport-essai.html").find("Imprimante « Salon » (10.0.0.5)"), std::string::npos);
  // The profiles reach netsh decrypted, and their temporary folder is gone.
  EXPECT_EQ(lire_fichier(banc.sorties / "netsh_ajoutes/Wi-Fi-Maison.xml"), "<WLANProfile><name>Wi-Fi-Maison</name></WLANProfile>");
  EXPECT_EQ(banc.appels("netsh").size(), 3u);
  // Nobody imports a test run's decrypted password file: once its path is printed it is erased with its
  // folder, like the Wi-Fi profiles' temporary folder.
  EXPECT_FALSE(fs::exists(e.lignes[12].substr(e.lignes[12].find(" : ") + 3)));
  for (const auto& f : fs::directory_iterator(banc.temporaire.chemin))
    for (const char* prefixe : {"kvt_wifi_", "Korvanet-mots-de-passe-"})
      EXPECT_FALSE(f.path().filename().string().starts_with(prefixe)) << f.path();

  // Each element lands under its folder in the target; the element with the "../dehors" prefix
  // leaves nothing.
  EXPECT_EQ(arbre(banc.cible.chemin),
            (std::vector<std::string>{"AppData/Local/Google/Chrome/User Data/Default/Bookmarks",
                                      "AppData/Roaming/Jeu/sauvegarde.dat", "Documents/lettre.txt",
                                      "Documents/sous/photo.jpg"}));
  for (const char* f : {"Documents/lettre.txt", "AppData/Roaming/Jeu/sauvegarde.dat"})
    EXPECT_NEAR(attributs_fichier(banc.cible / f)->mtime, date_capture, 1e-3) << f;
  EXPECT_EQ(lire_fichier(banc.cible / "Documents/lettre.txt"), "Bonjour");
  // Not the running user's session: nothing imported into the registry.
  EXPECT_TRUE(banc.appels("reg").empty());

  // A second run copies nothing again, except the browser profile: the one now in place is set aside first.
  auto encore = essai({banc.migration.dossier.chemin.string(), t, code});
  ASSERT_GE(encore.lignes.size(), 3u);
  EXPECT_EQ(encore.lignes[0], "  Fichiers — Documents : 0 fichier(s) copié(s) dans " + t + "/Documents");
  EXPECT_TRUE(encore.lignes[1].starts_with(
      "  Google Chrome : 1 fichier(s) restauré(s) ; ancien profil gardé dans User Data.avant-migration-"))
      << encore.lignes[1];
  EXPECT_EQ(encore.lignes[5], "  Réglages des logiciels : 1 logiciel(s) restauré(s)");
  // The second run adds no duplicates next to the files already in Documents.
  EXPECT_EQ(arbre(banc.cible / "Documents"), (std::vector<std::string>{"lettre.txt", "sous/photo.jpg"}));
  EXPECT_EQ(encore.lignes.back(), fmt::format("  {} / {} — 1 erreur(s)", total, total));
}

// Each case gets a fresh Banc, and "CIBLE" stands for its target folder. With a wrong code no
// network is added and four errors are counted; with no code, passwords and networks become to-do
// lines and no error is counted.
TEST(EssaiRestaurer, CodeFauxOuAbsent) {
  struct Cas {
    std::vector<std::string> suite;  // arguments after the folder
    std::string ligne;               // expected among the lines
    std::string bilan;               // end of the summary line
  };
  std::vector<Cas> cas = {
      {{"CIBLE", "WXYZ-9999"}, "  Réseaux Wi-Fi : 0 réseau(x) ajouté(s)", "— 4 erreur(s)"},
      {{"CIBLE"}, "  À FAIRE : Mots de passe des sites : code de protection non fourni, import impossible.",
       "— 0 erreur(s)"},
      {{"CIBLE"}, "  Réseaux Wi-Fi : non restaurés (code de protection manquant)", "— 0 erreur(s)"},
      {{"CIBLE"}, "  À FAIRE : Réseaux Wi-Fi : code de protection non fourni, à ajouter à la main.", "— 0 erreur(s)"},
  };
  for (const auto& c : cas) {
    Banc banc;
    std::vector<std::string> arguments = {banc.migration.dossier.chemin.string()};
    for (const auto& a : c.suite) arguments.push_back(a == "CIBLE" ? banc.cible.chemin.string() : a);
    auto e = essai(arguments);
    EXPECT_EQ(e.code, 0);
    // In no case is a decrypted password file's path printed.
    for (const auto& l : e.lignes) EXPECT_FALSE(l.starts_with("  mots de passe ")) << l;
    if (!c.ligne.empty()) {
      EXPECT_NE(std::find(e.lignes.begin(), e.lignes.end(), c.ligne), e.lignes.end());
    }
    ASSERT_FALSE(e.lignes.empty());
    EXPECT_TRUE(e.lignes.back().ends_with(c.bilan)) << e.lignes.back();
  }
}

// An empty folder, and a call with no arguments at all, both exit with code 1, print nothing and
// do not create the target.
TEST(EssaiRestaurer, SansManifeste) {
  DossierTemporaire vide;
  struct Cas {
    std::vector<std::string> arguments;
  };
  std::vector<Cas> cas = {{{vide.chemin.string(), (vide / "cible").string()}}, {{}}};
  for (const auto& c : cas) {
    auto e = essai(c.arguments);
    EXPECT_EQ(e.code, 1);
    EXPECT_TRUE(e.lignes.empty()) << ::testing::PrintToString(e.lignes);
  }
  EXPECT_FALSE(fs::exists(vide / "cible"));
}

// Only the folder: the target is the empty path (the current folder) and no code is given.
TEST(EssaiRestaurer, DossierSeul) {
  Banc banc;
  // Run from inside the target folder, so the empty target resolves there and the line says just
  // "Documents".
  auto e = essai({banc.migration.dossier.chemin.string()}, banc.cible.chemin);
  EXPECT_EQ(e.code, 0);
  ASSERT_FALSE(e.lignes.empty());
  EXPECT_EQ(e.lignes[0], "  Fichiers — Documents : 2 fichier(s) copié(s) dans Documents");
  EXPECT_EQ(lire_fichier(banc.cible / "Documents/lettre.txt"), "Bonjour");
  EXPECT_NE(std::find(e.lignes.begin(), e.lignes.end(),
                      "  À FAIRE : Mots de passe des sites : code de protection non fourni, import impossible."),
            e.lignes.end());
}
