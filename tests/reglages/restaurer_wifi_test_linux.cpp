// Names that a Windows folder cannot hold.
#include <gtest/gtest.h>

#include <filesystem>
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
