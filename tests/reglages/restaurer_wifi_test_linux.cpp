// Names that a Windows folder cannot hold, the modes of what netsh is given, what a killed run left.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "banc_wifi.h"
#include "plateforme/dossier_prive.h"
#include "reglages/restaurer_wifi.h"
#include "support/support.h"

namespace fs = std::filesystem;
using namespace banc_wifi;

TEST(RestaurerWifi, UnNomQuiSortiraitDuDossierTemporaireEstRefuse) {
  Banc b;
  // Names that a Windows folder cannot hold, but a crafted migration folder copied elsewhere can.
  kvt_test::ecrire_fichier(b.wifi / "C:evil.xml", Banc::profil("x"));
  kvt_test::ecrire_fichier(b.wifi / "..\\evil.xml", Banc::profil("y"));
  kvt_test::ecrire_fichier(b.wifi / "...chiffre", Banc::profil("z"));
  EXPECT_EQ(restaurer_wifi(b.wifi.chemin, std::nullopt, b.progression), "0 réseau(x) ajouté(s)");
  EXPECT_TRUE(b.appels_netsh().empty());
  const auto journal = b.journal();
  ASSERT_EQ(journal.size(), 3u);
  for (const auto& l : journal) EXPECT_TRUE(l.find("Chemin relatif refusé") != std::string::npos) << l;
  EXPECT_TRUE(b.temp_vide());
  EXPECT_FALSE(fs::exists(b.temp.chemin.parent_path() / "evil.xml"));
}

// The opened profiles, keys in clear, are overwritten with zeros before they go: their bytes are not left
// on the disk.
TEST(RestaurerWifi, ProfilsOuvertsEffacesParDesZeros) {
  Banc b;
  b.scelle("Wi-Fi-Maison.xml.chiffre", Banc::profil("Maison"));
  std::filesystem::create_directories(b.sorties / "ajouts_liens");
  EXPECT_EQ(restaurer_wifi(b.wifi.chemin, code, b.progression), "1 réseau(x) ajouté(s) : Fi-Maison");
  EXPECT_EQ(kvt_test::lire_fichier(b.sorties / "ajouts_liens" / "Wi-Fi-Maison.xml"),
            std::string(Banc::profil("Maison").size(), '\0'));
  EXPECT_TRUE(b.temp_vide());
}

// The profiles, keys in clear, are handed to netsh in a folder and files that only their owner can open,
// whatever the creation mask (here the usual 022).
TEST(RestaurerWifi, ProfilsOuvertsFermesAuxAutresUtilisateurs) {
  kvt_test::MasqueCreation masque(022);
  struct Cas {
    std::optional<std::string> code;
    std::string fichier;
    std::string texte;
    std::string modes;
  };
  const Cas cas[] = {
      {code, "Wi-Fi-Maison.xml.chiffre", "1 réseau(x) ajouté(s) : Fi-Maison", "Wi-Fi-Maison.xml|600|700"},
      {std::nullopt, "WLAN-Bureau.xml", "1 réseau(x) ajouté(s) : Bureau", "WLAN-Bureau.xml|600|700"},
  };
  for (const auto& c : cas) {
    Banc b;
    if (c.code)
      b.scelle(c.fichier, Banc::profil("x"));
    else
      kvt_test::ecrire_fichier(b.wifi / c.fichier, Banc::profil("x"));
    EXPECT_EQ(restaurer_wifi(b.wifi.chemin, c.code, b.progression), c.texte);
    EXPECT_EQ(kvt_test::lire_fichier(b.sorties / "netsh.modes"), c.modes + "\n") << c.fichier;
    EXPECT_TRUE(b.temp_vide());
  }
}

// The Wi-Fi profiles and keys in clear that a restore killed while netsh or nmcli had them left in the
// temporary folder are erased by the next start (zero-filled first); one that a running restore holds, links,
// and folders that are not this user's private ones stay.
TEST(RestaurerWifi, DossiersAbandonnesEffacesAuDemarrage) {
  kvt_test::DossierTemporaire t;
  const fs::path temporaire = t / "tmp";
  fs::create_directories(temporaire);
  const fs::path abandonne = temporaire / "kvt_wifi_0123abcd";
  const fs::path tenu = temporaire / "kvt_wifi_ffffffff";
  const std::string cle = "802-11-wireless-security.psk:CleSecrete123\n";
  for (const auto& d : {abandonne, tenu}) {
    ASSERT_TRUE(creer_dossier_prive(d).ok());
    kvt_test::ecrire_fichier(d / "cle", cle);
  }
  fs::create_hard_link(abandonne / "cle", t / "lien-dur");
  auto verrou = verrouiller_dossier_prive(tenu);
  ASSERT_TRUE(verrou);
  const fs::path ouvert = temporaire / "kvt_wifi_aaaaaaaa";  // readable by others: not ours
  kvt_test::ecrire_fichier(ouvert / "garde", "x");
  fs::permissions(ouvert, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const fs::path court = temporaire / "kvt_wifi_abc";
  ASSERT_TRUE(creer_dossier_prive(court).ok());
  kvt_test::ecrire_fichier(court / "garde", "x");
  const fs::path cible_lien = t / "ailleurs";
  ASSERT_TRUE(creer_dossier_prive(cible_lien).ok());
  kvt_test::ecrire_fichier(cible_lien / "garde", "x");
  fs::create_directory_symlink(cible_lien, temporaire / "kvt_wifi_bbbbbbbb");

  effacer_dossiers_wifi_abandonnes(temporaire);
  EXPECT_FALSE(fs::exists(abandonne));
  EXPECT_EQ(kvt_test::lire_fichier(t / "lien-dur"), std::string(cle.size(), '\0')) << "zero-filled before it went";
  EXPECT_TRUE(fs::exists(tenu / "cle")) << "held by a running restore";
  EXPECT_TRUE(fs::exists(ouvert / "garde"));
  EXPECT_TRUE(fs::exists(court / "garde"));
  EXPECT_TRUE(fs::exists(cible_lien / "garde"));
  EXPECT_TRUE(fs::is_symlink(temporaire / "kvt_wifi_bbbbbbbb"));

  verrou.reset();
  effacer_dossiers_wifi_abandonnes(temporaire);
  EXPECT_FALSE(fs::exists(tenu)) << "once nobody holds it";
}
