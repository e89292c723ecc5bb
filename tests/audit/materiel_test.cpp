// Hardware inventory from the probe outputs.
#include <gtest/gtest.h>

#include "audit/materiel.h"

namespace {

// Feeds a list of pairs, each a probe name and its raw output, to inventaire_depuis_sondes.
Inventaire inv(ResultatsSondes s) { return inventaire_depuis_sondes(s); }

// With no probe output every field keeps its default, except firmware, which reads Unknown, and
// the partition scheme, which reads inconnu.
TEST(Inventaire, SondesVides) {
  auto i = inv({});
  Inventaire attendu;
  attendu.firmware = "Unknown";
  attendu.schema = "inconnu";
  EXPECT_EQ(i, attendu);
}

// The family is read from the caption: a caption naming both 10 and 11 yields 11, and XP is not
// recognised. The system drive defaults to C: when the probe has no SystemDrive column.
TEST(Inventaire, FamilleWindows) {
  struct Cas {
    std::string ligne;  // Caption,Version,BuildNumber
    std::string famille;
  };
  std::vector<Cas> cas{
      {"\"Microsoft Windows 11 Famille\",\"10.0.22631\",\"22631\"", "11"},
      {"\"Microsoft Windows 10 Professionnel\",\"10.0.19045\",\"19045\"", "10"},
      {"\"Microsoft Windows 8.1\",\"6.3.9600\",\"9600\"", "8.1"},
      {"\"Microsoft Windows 8\",\"6.2.9200\",\"9200\"", "8"},
      {"\"Microsoft Windows 7 Édition Familiale\",\"6.1.7601\",\"7601\"", "7"},
      {"\"Microsoft Windows XP\",\"5.1.2600\",\"2600\"", "inconnu"},
      {"\"Windows 10 ou 11\",\"\",\"\"", "11"},
      {"\"Windows 10\",\"x\",\"\"", "10"},
  };
  for (const auto& c : cas) {
    auto i = inv({{"os", "\"Caption\",\"Version\",\"BuildNumber\"\r\n" + c.ligne + "\r\n"}});
    EXPECT_EQ(i.os_famille, c.famille) << c.ligne;
    EXPECT_EQ(i.lecteur_systeme, "C:");
  }
  // Columns are found by header name, not by position, and unquoted fields with LF endings parse
  // like the quoted CRLF form.
  auto i = inv({{"os", "Caption,OSArchitecture,SystemDrive\nWindows 11,64 bits,D:\n"}});
  EXPECT_EQ(i.os_arch, "64 bits");
  EXPECT_EQ(i.lecteur_systeme, "D:");
}

TEST(Inventaire, NombresEtProcesseur) {
  struct Cas {
    std::string valeur;
    std::uint64_t ram;
  };
  // Only a plain unsigned integer is accepted, with surrounding spaces and a leading plus
  // tolerated. A minus sign, a unit, a decimal, empty text or 18446744073709551616 (one past the
  // 64-bit maximum) all give 0.
  std::vector<Cas> cas{{"17179869184", 17179869184ull}, {" +42 ", 42}, {"-1", 0}, {"8 GB", 0}, {"8.5", 0},
                       {"18446744073709551616", 0}, {"", 0}};
  for (const auto& c : cas) {
    auto i = inv({{"computersystem", "Manufacturer,Model,TotalPhysicalMemory\nDell,XPS,\"" + c.valeur + "\"\n"}});
    EXPECT_EQ(i.ram, c.ram) << c.valeur;
    EXPECT_EQ(i.fabricant, "Dell");
  }
  // Surrounding spaces are trimmed and inner runs of spaces collapse to one. A battery table with
  // a single empty quoted row still counts as a battery.
  auto i = inv({{"cpu", "Name,NumberOfCores,DataWidth\n\"  Intel(R)   Core(TM) i5  \",4,64\n"},
                {"battery", "\"Name\"\n\"\"\n"}});
  EXPECT_EQ(i.cpu, "Intel(R) Core(TM) i5");
  EXPECT_EQ(i.coeurs, 4u);
  EXPECT_EQ(i.data_width, 64u);
  EXPECT_TRUE(i.portable);
}

TEST(Inventaire, Cartes) {
  auto i = inv({{"gpu",
                 "Name,AdapterCompatibility,PNPDeviceID\n"
                 "\"NVIDIA  GeForce   RTX 3060\",NVIDIA,PCI\\VEN_10DE&DEV_2504\n"
                 ",x,PCI\\VEN_8086\n"
                 "\"Écran de base\",Microsoft,ROOT\\BASICDISPLAY\n"},
                {"netadapter",
                 "Name,Manufacturer,PNPDeviceID,AdapterType,PhysicalAdapter\n"
                 "\"Intel(R)  Wi-Fi 6 AX201\",Intel,PCI\\VEN_8086&DEV_A0F0,\"Ethernet 802.3\",True\n"
                 "\"Realtek USB\",Realtek,USB\\VID_0BDA&PID_8179,\"Ethernet 802.3\",1\n"
                 "\"Virtuel\",Microsoft,ROOT\\VMS_MP,\"Ethernet 802.3\",True\n"
                 "\"Miniport\",Microsoft,PCI\\VEN_1234,,False\n"}});
  // The GPU row with an empty name is dropped, while the ROOT basic display keeps its row with no
  // vendor id. Among network rows, the ROOT virtual adapter and the one whose PhysicalAdapter is
  // False are absent, and the Intel name keeps its double space.
  ASSERT_EQ(i.gpus.size(), 2u);
  EXPECT_EQ(i.gpus[0], (Carte{"NVIDIA GeForce RTX 3060", "NVIDIA", "10de", false}));
  EXPECT_EQ(i.gpus[1], (Carte{"Écran de base", "Microsoft", std::nullopt, false}));
  ASSERT_EQ(i.reseau.size(), 2u);
  EXPECT_EQ(i.reseau[0], (Carte{"Intel(R)  Wi-Fi 6 AX201", "Intel", "8086", true}));
  EXPECT_EQ(i.reseau[1], (Carte{"Realtek USB", "Realtek", "0bda", false}));
  // The id is the digits after VEN_ or VID_, up to & or the end, lowercased. The prefix is matched
  // with its case, so ven_ gives no id.
  EXPECT_EQ(id_vendeur("PCI\\VEN_10DE&DEV_1"), "10de");
  EXPECT_EQ(id_vendeur("USB\\VID_0BDA"), "0bda");
  EXPECT_EQ(id_vendeur("pci\\ven_10de"), std::nullopt);
}

// portable needs a data row under the Name header, and an empty quoted row counts. A header alone,
// empty text, a multi-line error or a timeout message does not.
TEST(Inventaire, Batterie) {
  struct Cas {
    const char* nom;
    std::string texte;
    bool portable;
  };
  std::vector<Cas> cas{
      {"une batterie", "\"Name\"\r\n\"Primary\"\r\n", true},
      {"ligne vide", "\"Name\"\r\n\"\"\r\n", true},
      {"entête seule", "\"Name\"\r\n", false},
      {"vide", "", false},
      {"erreur sur plusieurs lignes",
       "Get-WmiObject : Accès refusé.\r\nAu caractère Ligne:1 : 1\r\n+ CategoryInfo : InvalidOperation\r\n", false},
      {"délai dépassé", "\r\ndélai dépassé", false},
  };
  for (const auto& c : cas) EXPECT_EQ(inv({{"battery", c.texte}}).portable, c.portable) << c.nom;
}

TEST(Inventaire, DisquesEtPartitions) {
  // Only DriveType 3 rows are kept: an empty free space reads 0 and a non-numeric type drops the
  // row. GPT: System and gpt: basic both give GPT, while Installable File System gives MBR, and
  // empty controller names are dropped.
  auto i = inv({{"logicaldisk", "DeviceID,DriveType,FreeSpace\nC:,3,32212254720\nD:,2,5\nE:,3,\nF:,x,1\n"},
                {"partition", "DiskIndex,Index,Type\n0,0,\"GPT: System\"\n0,1,\"GPT: Basic Data\"\n"},
                {"scsicontroller", "Name\n\"Intel(R) RST\"\n\"\"\n"}});
  EXPECT_EQ(i.volumes, (std::vector<std::pair<std::string, std::uint64_t>>{{"C:", 32212254720ull}, {"E:", 0}}));
  EXPECT_EQ(i.schema, "GPT");
  EXPECT_EQ(i.controleurs, std::vector<std::string>{"Intel(R) RST"});
  EXPECT_EQ(inv({{"partition", "Type\n\"Installable File System\"\n"}}).schema, "MBR");
  EXPECT_EQ(inv({{"partition", "Type\n\"gpt: basic\"\n"}}).schema, "GPT");
}

TEST(Inventaire, Firmware) {
  struct Cas {
    std::string texte;
    std::string firmware;
    std::optional<bool> secure_boot, demarrage_rapide;
  };
  // Lines are key=value, with optional spaces around the equals sign, and a repeated key keeps its
  // last value. An empty value stays empty, while a missing firmware_type gives Unknown. Only 1
  // and 0 become booleans, and other words leave the field unset.
  std::vector<Cas> cas{
      {"firmware_type = UEFI\nsecureboot=1\nhiberboot=1\n", "UEFI", true, true},
      {"firmware_type=Legacy\nsecureboot=0\nhiberboot=0", "Legacy", false, false},
      {"firmware_type=\nsecureboot=True\nhiberboot=unset", "", std::nullopt, std::nullopt},
      {"firmware_type=BIOS\nfirmware_type=UEFI\nsecureboot=unavailable", "UEFI", std::nullopt, std::nullopt},
      {"\n", "Unknown", std::nullopt, std::nullopt},
  };
  for (const auto& c : cas) {
    auto i = inv({{"firmware", c.texte}});
    EXPECT_EQ(i.firmware, c.firmware) << c.texte;
    EXPECT_EQ(i.secure_boot, c.secure_boot) << c.texte;
    EXPECT_EQ(i.demarrage_rapide, c.demarrage_rapide) << c.texte;
  }
}

TEST(Inventaire, BitLocker) {
  struct Cas {
    const char* nom;
    std::string texte;
    std::optional<bool> etat;
  };
  // unavailable anywhere overrides any protection wording. Protection on in either language, a
  // ProtectionStatus of 1 or a non-zero encrypted percentage (dot or comma decimal) give true even
  // when protection is off. 0.0% gives false, and errors or timeouts stay unknown.
  std::vector<Cas> cas{
      {"vide", "  \r\n", std::nullopt},
      {"indisponible", "unavailable", std::nullopt},
      {"indisponible malgré protection", "Protection On\nunavailable", std::nullopt},
      {"protection active", "Protection Status:    PROTECTION ON", true},
      {"protection activée", "État de la protection : Protection activée", true},
      {"WMI 1", "DriveLetter      : C:\r\nProtectionStatus : 1\r\n", true},
      {"WMI 0", "DriveLetter      : C:\r\nProtectionStatus : 0\r\n", false},
      {"pourcentage suivi du mot", "Conversion : 45.5 % encrypted", true},
      {"100.0% chiffré", "    Percentage Encrypted: 100.0%\n    Protection Status:    Protection Off\n", true},
      {"100,0 % en français", "    Pourcentage chiffré :     100,0%\n    État de la protection : Protection désactivée", true},
      {"0.0% non protégé",
       "Volume C: [OS]\n    Conversion Status:    Fully Decrypted\n    Percentage Encrypted: 0.0%\n"
       "    Protection Status:    Protection Off\n",
       false},
      {"accès refusé",
       "ERROR: An attempt to access a required resource was denied.\nCheck that you have administrative rights", std::nullopt},
      {"délai dépassé", "délai dépassé", std::nullopt},
  };
  for (const auto& c : cas) EXPECT_EQ(inv({{"bitlocker", c.texte}}).bitlocker, c.etat) << c.nom;
}

TEST(Inventaire, ImprimantesEtWifi) {
  auto i = inv({{"printer",
                 "Name,PortName\n"
                 "\"Microsoft Print to PDF\",PORTPROMPT:\n"
                 "\"Canon MG3600\",USB001\n"
                 "\"Fax\",SHRFAX:\n"
                 "\"Bureau\",\"C:\\sortie.PDF\"\n"
                 "\"HP LaserJet\",\n"},
                {"wifi",
                 "Profils sur l'interface Wi-Fi :\r\n\r\nProfils utilisateurs\r\n---\r\n"
                 "    Profil Tous les utilisateurs : Maison\r\n"
                 "    All User Profile     : Bureau 5G \r\n"
                 "    Profil Tous les utilisateurs : Maison\r\n"
                 "    Profil Tous les utilisateurs :\r\n"}});
  // Virtual printers are skipped: the prompt port, the fax port and a port that is a PDF file
  // path, while an empty port is kept. Wi-Fi profiles are read after the French or the English
  // label, trimmed and deduplicated in first-seen order, with empty names dropped.
  EXPECT_EQ(i.imprimantes, (std::vector<std::string>{"Canon MG3600", "HP LaserJet"}));
  EXPECT_EQ(i.wifi, (std::vector<std::string>{"Maison", "Bureau 5G"}));
}

// An error text after a probe's table is neither a printer nor a battery.
TEST(Inventaire, TexteDErreurApresLaTable) {
  // Error lines after the table are not read as data rows, so only HP LaserJet is listed, and a
  // battery table holding only the error stays not portable.
  const std::string erreur = "Get-WmiObject : Classe non valide \"Win32_Battery\"\r\nAu caractère Ligne:1 : 1\r\n";
  auto i = inv({{"printer", "\"Name\",\"PortName\"\r\n\"HP LaserJet\",\"IP_10.0.0.5\"\r\n" + erreur},
                {"battery", "\"Name\"\r\n" + erreur}});
  EXPECT_EQ(i.imprimantes, std::vector<std::string>{"HP LaserJet"});
  EXPECT_FALSE(i.portable);
}

}  // namespace
