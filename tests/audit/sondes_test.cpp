// Readers of probe output: PowerShell CSV, CSV line splitting, KEY=VALUE text; the probe scripts.
#include <gtest/gtest.h>

#include "audit/sondes.h"

namespace {

// Blank lines and an unindented #TYPE line are skipped, the first remaining line is the header,
// values are trimmed, a value past the last column is dropped, a missing one leaves its column
// out, and a later column of the same name overwrites an earlier one.
TEST(CsvPowershell, Lignes) {
  struct Cas {
    const char* nom;
    std::string texte;
    std::vector<RangeeCsv> rangees;
  };
  // A row whose values are all empty still counts as a row with no columns, and a last line
  // without a line end is still read.
  std::vector<Cas> cas{
      {"vide", "", {}},
      {"entête seule", "#TYPE Selected.System.Management\r\n\r\n  \r\n\"Name\",\"Model\"\r\n", {}},
      {"une ligne sans fin de ligne", "\"A\",\"B\"\r\n\"1\",\" 2 \"", {{{"A", "1"}, {"B", "2"}}}},
      {"champs en trop et en moins", "A,B\n1,2,3\n4\n", {{{"A", "1"}, {"B", "2"}}, {{"A", "4"}}}},
      {"valeurs toutes vides", "\"Name\"\r\n\"\"\r\n", {{}}},
      {"#TYPE non rogné seulement", "A\n #TYPE x\n", {{{"A", "#TYPE x"}}}},
      {"colonnes de même nom", "A,A\n1,2\n", {{{"A", "2"}}}},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_csv_powershell(c.texte), c.rangees) << c.nom;
}

// A probe that fails after its table prints its error text there: that text gives no row. A row whose
// first value is null begins with its comma and still counts.
TEST(CsvPowershell, TexteDErreurApresLaTable) {
  // Error text as a French PowerShell prints it after a failed command; none of its lines may
  // become a row.
  const std::string erreur =
      "Get-WmiObject : Accès refusé. (Exception de HRESULT : 0x80070005 (E_ACCESSDENIED))\r\n"
      "Au caractère Ligne:1 : 1\r\n"
      "+ Get-WmiObject -Class Win32_Printer | Select-Object Name,PortName | Con ...\r\n"
      "    + CategoryInfo          : NotSpecified: (:) [Get-WmiObject], UnauthorizedAccessException\r\n";
  struct Cas {
    const char* nom;
    std::string texte;
    std::vector<RangeeCsv> rangees;
  };
  std::vector<Cas> cas{
      {"après deux lignes", "\"Name\",\"PortName\"\r\n\"HP\",\"IP_1\"\r\n\"PDF\",\"PORTPROMPT:\"\r\n" + erreur,
       {{{"Name", "HP"}, {"PortName", "IP_1"}}, {{"Name", "PDF"}, {"PortName", "PORTPROMPT:"}}}},
      {"sans ligne", "\"Name\"\r\n" + erreur, {}},
      {"première valeur nulle", "\"Manufacturer\",\"Model\"\r\n,\"XPS\"\r\n" + erreur, {{{"Model", "XPS"}}}},
  };
  for (const auto& c : cas) EXPECT_EQ(lire_csv_powershell(c.texte), c.rangees) << c.nom;
}

// Quotes group commas and may open or close mid-field, a doubled quote inside them is one quote,
// spaces are kept, an empty line gives one empty field and a trailing comma an empty last field.
TEST(CsvPowershell, SeparerLigne) {
  struct Cas {
    std::string ligne;
    std::vector<std::string> champs;
  };
  std::vector<Cas> cas{
      {R"("a,b","c""d",e)", {"a,b", "c\"d", "e"}},
      {"", {""}},
      {"a,", {"a", ""}},
      {R"(x"y,z"w)", {"xy,zw"}},
      {R"( "a" , b )", {" a ", " b "}},
  };
  for (const auto& c : cas) EXPECT_EQ(separer_ligne_csv(c.ligne), c.champs) << c.ligne;
}

TEST(CleValeur, Paires) {
  using P = std::vector<std::pair<std::string, std::string>>;
  // Keys and values are trimmed, each line is split at its first '=' so quotes and later '=' stay
  // in the value, an empty value is kept and a line with no '=' gives nothing.
  EXPECT_EQ(paires_cle_valeur("firmware_type = UEFI\r\nsecureboot=\nsans egal\n Cle = \"v=1\" \n"),
            (P{{"firmware_type", "UEFI"}, {"secureboot", ""}, {"Cle", "\"v=1\""}}));
  EXPECT_TRUE(paires_cle_valeur("").empty());
}

// The first WMI probe's script selects its columns and converts to CSV without the type line; the
// firmware and BitLocker scripts are checked only for fragments they must hold.
TEST(Sondes, ScriptsEtNoms) {
  EXPECT_EQ(script_sonde_wmi(sondes_wmi()[0]),
            "Get-WmiObject -Class Win32_ComputerSystem | Select-Object "
            "Manufacturer,Model,TotalPhysicalMemory,SystemType | ConvertTo-Csv -NoTypeInformation");
  EXPECT_EQ(noms_sondes(), (std::vector<std::string>{"computersystem", "os", "cpu", "gpu", "netadapter", "partition",
                                                     "logicaldisk", "printer", "battery", "scsicontroller",
                                                     "firmware", "bitlocker", "wifi"}));
  auto firmware = script_firmware();
  for (const char* morceau : {"$env:firmware_type", "Test-Path", "UEFISecureBootEnabled", "-ErrorAction Stop",
                              "unavailable", "HiberbootEnabled", "unset", "firmware_type=", "secureboot=",
                              "hiberboot=", "Session Manager\\Power", "SecureBoot\\State"})
    EXPECT_NE(firmware.find(morceau), std::string::npos) << morceau;
  auto bitlocker = script_bitlocker();
  for (const char* morceau : {"manage-bde -status", "2>&1", "Out-String", "Win32_EncryptableVolume",
                              "root\\CIMV2\\Security\\MicrosoftVolumeEncryption", "DriveLetter,ProtectionStatus",
                              "Format-List", "unavailable"})
    EXPECT_NE(bitlocker.find(morceau), std::string::npos) << morceau;
}

TEST(Sondes, FichierDesSondes) {
  // Keys are written sorted, cpu before wifi, with quote and line feed escaped; an empty set gives
  // {} on one line.
  ResultatsSondes s{{"wifi", "a\"b\n"}, {"cpu", ""}};
  EXPECT_EQ(*ecrire_resultats_sondes(s), "{\n  \"cpu\": \"\",\n  \"wifi\": \"a\\\"b\\n\"\n}");
  EXPECT_EQ(*ecrire_resultats_sondes({}), "{}");
}

}  // namespace
