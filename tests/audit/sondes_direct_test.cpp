// The probes run live against fake powershell, manage-bde and netsh.
#include <gtest/gtest.h>

#include "audit/regles.h"
#include "audit/sondes.h"
#include "support/support.h"

namespace {

// Runs every probe against the fakes, then checks the names announced, the keys returned, how
// often each fake was called and what the audit reads from the outputs.
TEST(SondesDirectes, UneSondeParEtapeEtToutesLesCles) {
  kvt_test::FauxProgrammes faux;
  std::vector<std::string> annonces;
  // The callback stores each name as its probe is announced, so the order can be compared with
  // noms_sondes.
  auto sondes = sondes_audit([&](std::string_view nom) { annonces.emplace_back(nom); });
  EXPECT_EQ(annonces, noms_sondes());
  std::vector<std::string> cles;
  for (const auto& [cle, texte] : sondes) cles.push_back(cle);
  // The results come back in key order, so the expected names are sorted before comparing.
  auto attendues = noms_sondes();
  std::sort(attendues.begin(), attendues.end());
  EXPECT_EQ(cles, attendues);
  for (const auto& [cle, texte] : sondes) EXPECT_FALSE(texte.empty()) << cle;
  // netsh: standard output only.
  EXPECT_EQ(sondes.at("wifi").find("ignoré"), std::string::npos);

  // Each recorded call is the program and its arguments joined by '|'; PowerShell calls are
  // counted by prefix, the two others by exact text.
  auto appels = faux.appels();
  std::size_t powershell = 0, manage_bde = 0, netsh = 0;
  for (const auto& a : appels) {
    if (a.starts_with("powershell")) ++powershell;
    if (a == "manage-bde|-status") ++manage_bde;
    if (a == "netsh|wlan|show|profiles") ++netsh;
  }
  EXPECT_EQ(powershell, 12u);
  EXPECT_EQ(manage_bde, 1u);
  EXPECT_EQ(netsh, 1u);

  auto audit = auditer(sondes, {});
  EXPECT_EQ(audit.inventaire.bitlocker, true);
  EXPECT_EQ(audit.inventaire.secure_boot, true);
  EXPECT_EQ(audit.inventaire.demarrage_rapide, true);
  EXPECT_EQ(audit.inventaire.wifi, (std::vector<std::string>{"Maison", "Atelier"}));
  EXPECT_EQ(audit.inventaire.os_famille, "11");
  EXPECT_EQ(audit.verdict, "block");
}

TEST(SondesDirectes, BitLockerRefuseResteInconnu) {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::ecrire_fichier(sorties / "manage-bde.txt",
                           "ERROR: An attempt to access a required resource was denied.\r\n");
  // The fakes take their output from this folder, so manage-bde prints the access-denied error
  // instead of its usual status.
  kvt_test::VariableTemporaire variable("KVT_FAUX_SORTIES", sorties.chemin.string());
  auto sondes = sondes_audit({});
  EXPECT_FALSE(auditer(sondes, {}).inventaire.bitlocker.has_value());
}

}  // namespace
