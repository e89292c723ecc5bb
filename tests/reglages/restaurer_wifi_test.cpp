/*
 * Tests restaurer_wifi on the banc_wifi bench. Each profile file in the Wi-Fi folder is opened
 * with the code when one is given, written under a kvt_wifi_ folder in the temporary folder, and
 * passed to a fake netsh with user=all; that folder is removed at the end. The returned text
 * counts the added networks and lists their displayed names. Each file not added leaves one
 * journal line that names it and gives the reason.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "banc_wifi.h"
#include "reglages/restaurer_wifi.h"
#include "support/support.h"

namespace fs = std::filesystem;

using namespace banc_wifi;

TEST(RestaurerWifi, NomAfficheApresLePremierTiret) {
  struct Cas {
    std::string fichier, affiche;
  };
  // The displayed name is what follows the first dash, stripped of its .xml endings (both of them
  // in the Café case); a name without a dash is kept whole, .xml included.
  const std::vector<Cas> cas = {
      {"Wi-Fi-Maison.xml", "Fi-Maison"},
      {"WLAN-Bureau.xml", "Bureau"},
      {"Maison.xml", "Maison.xml"},
      {"Wi-Fi-Café du coin.xml.xml", "Fi-Café du coin"},
      {"Ethernet-", ""},
      {"WLAN-Réseau", "Réseau"},
  };
  for (const auto& c : cas) EXPECT_EQ(nom_affiche_wifi(c.fichier), c.affiche) << c.fichier;
}

TEST(RestaurerWifi, ProfilsScellesOuvertsEtAjoutesDansLOrdreDesNoms) {
  Banc b;
  b.scelle("Wi-Fi-Maison.xml.chiffre", Banc::profil("Maison"));
  b.scelle("WLAN-Bureau.xml.chiffre", Banc::profil("Bureau"));
  b.scelle("Maison.xml.chiffre", Banc::profil("Grange"));

  // Files are handled in byte order of their names: Maison.xml.chiffre, then WLAN-Bureau, then
  // Wi-Fi-Maison, since M < W and L < i.
  EXPECT_EQ(restaurer_wifi(b.wifi.chemin, code, b.progression),
            "3 réseau(x) ajouté(s) : Maison.xml, Bureau, Fi-Maison");
  EXPECT_TRUE(b.journal().empty());
  // netsh received the opened profiles under the names without ".chiffre", for every user.
  EXPECT_EQ(b.ajoute("Wi-Fi-Maison.xml"), Banc::profil("Maison"));
  EXPECT_EQ(b.ajoute("Maison.xml"), Banc::profil("Grange"));
  const auto appels = b.appels_netsh();
  ASSERT_EQ(appels.size(), 3u);
  const std::string separateur(1, static_cast<char>(fs::path::preferred_separator));
  // netsh's arguments are logged joined by |, so each call must point at a .xml file inside a
  // kvt_wifi_ folder of the temporary folder.
  const std::string debut = "netsh|wlan|add|profile|filename=" + (b.temp.chemin / "kvt_wifi_").string();
  for (const auto& a : appels) {
    EXPECT_EQ(a.rfind(debut, 0), 0u) << a;
    EXPECT_TRUE(a.ends_with(".xml|user=all")) << a;
  }
  EXPECT_TRUE(appels[0].find(separateur + "Maison.xml|") != std::string::npos);
  EXPECT_TRUE(appels[2].find(separateur + "Wi-Fi-Maison.xml|") != std::string::npos);
  // The temporary folder (with the clear profiles) is gone.
  EXPECT_TRUE(b.temp_vide());
}

TEST(RestaurerWifi, UnProfilRefuseEstJournaliseLesAutresAjoutes) {
  Banc b;
  b.scelle("Wi-Fi-A.xml.chiffre", Banc::profil("A"));
  b.scelle("Wi-Fi-B-Refus.xml.chiffre", Banc::profil("B"));
  b.scelle("Wi-Fi-C.xml.chiffre", Banc::profil("C"));

  EXPECT_EQ(restaurer_wifi(b.wifi.chemin, code, b.progression), "2 réseau(x) ajouté(s) : Fi-A, Fi-C");
  const auto journal = b.journal();
  ASSERT_EQ(journal.size(), 1u);
  // The name, then netsh's standard output followed by its error output, trimmed.
  EXPECT_EQ(journal[0], "Wi-Fi Wi-Fi-B-Refus.xml : Le profil est corrompu ou non valide.\r\nParamètre incorrect.");
  EXPECT_TRUE(b.temp_vide());
}

TEST(RestaurerWifi, RefusLongCoupeA120Caracteres) {
  Banc b;
  // Leading CR, LF and spaces are trimmed before the cut, so the kept text begins at the first É.
  std::string refus = "\r\n  ";
  for (int i = 0; i < 20; ++i) refus += "Échec n°" + std::to_string(i) + " ; ";
  kvt_test::ecrire_fichier(b.sorties / "netsh_refus.txt", refus);
  kvt_test::ecrire_fichier(b.wifi / "Wi-Fi-Refus.xml", Banc::profil("x"));
  // Without a code, the .xml file is handed over as it is, and its refusal is journaled with the
  // text written above.
  EXPECT_EQ(restaurer_wifi(b.wifi.chemin, std::nullopt, b.progression), "0 réseau(x) ajouté(s)");
  const auto journal = b.journal();
  ASSERT_EQ(journal.size(), 1u);
  const std::string prefixe = "Wi-Fi Wi-Fi-Refus.xml : ";
  ASSERT_EQ(journal[0].rfind(prefixe, 0), 0u);
  // 120 characters of the trimmed output: the ten first pieces of 12 characters each ('É' and '°' count
  // as one), the final space trimmed.
  std::string coupe;
  for (int i = 0; i < 10; ++i) coupe += "Échec n°" + std::to_string(i) + " ; ";
  // Ten pieces of 12 characters give exactly 120; the trailing space of the last piece is then
  // trimmed away.
  coupe.pop_back();
  EXPECT_EQ(journal[0].substr(prefixe.size()), coupe);
}

TEST(RestaurerWifi, CodeFauxOuFichierNonScelleNeLanceRien) {
  struct Cas {
    std::string nom;
    bool scelle_autre_code;
    std::string erreur;
  };
  const std::vector<Cas> cas = {
      {"Wi-Fi-Maison.xml.chiffre", true, "code de protection incorrect"},
      {"Wi-Fi-Clair.xml.chiffre", false, "fichier chiffré invalide"},
  };
  for (const auto& c : cas) {
    Banc b;
    // A file sealed under another code fails with a wrong-code message. A file written in clear
    // under a .chiffre name is not a valid sealed file.
    if (c.scelle_autre_code)
      b.scelle(c.nom, Banc::profil("x"), "WXYZ-2345");
    else
      kvt_test::ecrire_fichier(b.wifi / c.nom, Banc::profil("x"));
    EXPECT_EQ(restaurer_wifi(b.wifi.chemin, code, b.progression), "0 réseau(x) ajouté(s)");
    // The journal names the file without its .chiffre suffix.
    const std::string nom = c.nom.substr(0, c.nom.size() - std::string(".chiffre").size());
    EXPECT_EQ(b.journal(), std::vector<std::string>{"Wi-Fi " + nom + " : " + c.erreur});
    EXPECT_TRUE(b.appels_netsh().empty());
    EXPECT_TRUE(b.temp_vide());
  }
}

TEST(RestaurerWifi, FichierIllisibleAvecCode) {
  Banc b;
  // A folder in place of the sealed file cannot be read, so the journal carries the system's error
  // text and netsh never runs.
  fs::create_directories(b.wifi / "Wi-Fi-Dossier.xml.chiffre");
  EXPECT_EQ(restaurer_wifi(b.wifi.chemin, code, b.progression), "0 réseau(x) ajouté(s)");
  const auto journal = b.journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].rfind("Wi-Fi Wi-Fi-Dossier.xml : ", 0), 0u) << journal[0];
  EXPECT_NE(journal[0].find("(os error "), std::string::npos) << journal[0];
  EXPECT_TRUE(b.appels_netsh().empty());
}

TEST(RestaurerWifi, SansCodeLesProfilsSontPrisTelsQuels) {
  Banc b;
  kvt_test::ecrire_fichier(b.wifi / "Wi-Fi-Maison.xml", Banc::profil("Maison"));
  EXPECT_EQ(restaurer_wifi(b.wifi.chemin, std::nullopt, b.progression), "1 réseau(x) ajouté(s) : Fi-Maison");
  EXPECT_EQ(b.ajoute("Wi-Fi-Maison.xml"), Banc::profil("Maison"));
  EXPECT_TRUE(b.journal().empty());
}

TEST(RestaurerWifi, DossierVideOuAbsent) {
  // An absent folder is not an error: it gives the same zero count and empty journal as an empty
  // one.
  for (bool existe : {true, false}) {
    Banc b;
    const fs::path dossier = existe ? b.wifi.chemin : b.wifi / "absent";
    EXPECT_EQ(restaurer_wifi(dossier, code, b.progression), "0 réseau(x) ajouté(s)");
    EXPECT_TRUE(b.journal().empty());
    EXPECT_TRUE(b.appels_netsh().empty());
    EXPECT_TRUE(b.temp_vide()) << existe;
  }
}

// The temporary folder cannot be made (the system's temporary folder is a file): no network is added, and
// each one says why in the journal, as a refused one does.
TEST(RestaurerWifi, DossierTemporaireImpossibleJournalise) {
  Banc b;
  b.scelle("Wi-Fi-A.xml.chiffre", Banc::profil("A"));
  b.scelle("Wi-Fi-B.xml.chiffre", Banc::profil("B"));
  kvt_test::ecrire_fichier(b.temp / "fichier", "pas un dossier");
  // The system temporary folder is pointed at a plain file, so no kvt_wifi_ folder can be made
  // under it.
  kvt_test::DossierTemporaireSysteme tmpdir(b.temp / "fichier");
  EXPECT_EQ(restaurer_wifi(b.wifi.chemin, code, b.progression), "0 réseau(x) ajouté(s)");
  EXPECT_TRUE(b.appels_netsh().empty());
  const auto journal = b.journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_TRUE(journal[0].starts_with("Wi-Fi Wi-Fi-A.xml : ")) << journal[0];
  EXPECT_TRUE(journal[1].starts_with("Wi-Fi Wi-Fi-B.xml : ")) << journal[1];
  for (const auto& l : journal) EXPECT_EQ(l.find("secret-"), std::string::npos) << l;
}
