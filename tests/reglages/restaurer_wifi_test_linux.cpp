// Names that a Windows folder cannot hold, and the modes of what netsh is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "banc_wifi.h"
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
