// Readiness rules, verdict, distributions and the built-in rules table.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audit/regles.h"

namespace {

// One gibibyte, 2^30 bytes, the unit in which the RAM and disk cases below are written.
constexpr std::uint64_t GIO = 1073741824ull;

std::vector<std::string> ids(const std::vector<Constat>& c) {
  std::vector<std::string> v;
  for (const auto& k : c) v.push_back(k.id);
  return v;
}

std::vector<std::string> noms(const std::vector<Distro>& d) {
  std::vector<std::string> v;
  for (const auto& k : d) v.push_back(k.nom);
  return v;
}

// Returns a pointer into c, valid only while c lives, or nullptr when no finding has that id.
const Constat* trouver(const std::vector<Constat>& c, std::string_view id) {
  for (const auto& k : c)
    if (k.id == id) return &k;
  return nullptr;
}

// Pins the size of each section of the rules table. The 1234 vendor maps to qemu, which the QEMU
// card in Graphiques relies on.
TEST(TableRegles, Contenu) {
  const auto& t = table_regles();
  ASSERT_TRUE(t.is_object());
  EXPECT_EQ(t["gpu_vendors"].size(), 9u);
  EXPECT_EQ(t["gpu_vendors"]["1234"], "qemu");
  EXPECT_EQ(t["nvidia_generations"].size(), 6u);
  EXPECT_EQ(t["wifi_vendors"].size(), 9u);
  EXPECT_EQ(t["storage_controller_traps"].size(), 1u);
  EXPECT_EQ(t["distros"].size(), 11u);
  EXPECT_EQ(t["cpu_64bit_families"].size(), 18u);
  EXPECT_EQ(t["cpu_32bit_only_families"].size(), 13u);
}

// An empty inventory yields no findings and an inconnu verdict, yet still recommends a default
// trio of distributions.
TEST(Regles, SondesVides) {
  auto a = auditer({}, {});
  EXPECT_TRUE(a.constats.empty());
  EXPECT_EQ(a.verdict, "inconnu");
  EXPECT_EQ(noms(a.distributions), (std::vector<std::string>{"Linux Mint (XFCE)", "Lubuntu", "Debian stable"}));
  EXPECT_TRUE(a.logiciels.empty());
}

// A single info finding leaves the verdict at ok. The RTX 3060 lands in gpu.nvidia.turing, whose
// detail covers GTX 16 and RTX 20-30.
TEST(Regles, PcDeJeuRecent) {
  Inventaire i;
  i.ram = 16 * GIO;
  i.coeurs = 8;
  i.os_arch = "64 bits";
  i.cpu = "AMD Ryzen 7 5800X";
  i.gpus = {Carte{"NVIDIA GeForce RTX 3060", "NVIDIA", "10de", false}};
  EXPECT_EQ(noms(distributions_recommandees(i)),
            (std::vector<std::string>{"Linux Mint (Cinnamon)", "Zorin OS", "Bazzite"}));
  auto c = constats_inventaire(i);
  ASSERT_EQ(ids(c), std::vector<std::string>{"gpu.nvidia.turing"});
  EXPECT_EQ(c[0].gravite, "info");
  EXPECT_EQ(c[0].titre, "Carte NVIDIA récente : pilote 570+ disponible");
  EXPECT_EQ(c[0].detail,
            "GeForce GTX 16 / RTX 20-30 (Turing, Ampere). Pilote propriétaire actuel, installable via le gestionnaire "
            "de pilotes.");
  EXPECT_EQ(c[0].sujet, "NVIDIA GeForce RTX 3060");
  EXPECT_EQ(verdict_audit(i, c), "ok");
}

// RAM is shown in Go with one decimal and a comma, so 2 GiB reads 2,0 Go. A 32-bit CPU plus very
// low RAM gives warn and 32-bit distributions.
TEST(Regles, Pc32Bits) {
  Inventaire i;
  i.cpu = "Intel(R) Pentium(R) M processor";
  i.ram = 2 * GIO;
  i.os_arch = "32 bits";
  i.os_nom = "Microsoft Windows XP";
  auto c = constats_inventaire(i);
  EXPECT_EQ(ids(c), (std::vector<std::string>{"cpu.32bit", "ram.very_low"}));
  EXPECT_EQ(trouver(c, "ram.very_low")->sujet, "2,0 Go");
  EXPECT_EQ(trouver(c, "ram.very_low")->titre, "Mémoire vive très limitée (2,0 Go)");
  EXPECT_EQ(noms(distributions_recommandees(i)),
            (std::vector<std::string>{"MX Linux (32 bits)", "antiX", "Debian stable (32 bits)"}));
  EXPECT_EQ(verdict_audit(i, c), "warn");
}

TEST(Regles, Processeur) {
  struct Cas {
    std::string cpu;
    std::string os_arch;
    std::uint64_t data_width;
    Capacite64 capacite;
    std::string certitude;
    std::vector<std::string> constats;
  };
  // A 64-bit running OS makes 64-bit certain, even for a 32-bit-only family. Otherwise a family
  // table decides and overrides the data width: T2400 with width 64 is Non, and J4125 with width
  // 32 is Oui. For an unknown model, width 64 means probable yes and width 32 leaves it unknown.
  // Here findings appear only when the OS is 32 bits.
  std::vector<Cas> cas{
      {"Processeur Mystère", "32 bits", 64, Capacite64::Oui, "probable", {"cpu.64bit_but_os32"}},
      {"Processeur Mystère", "32 bits", 32, Capacite64::Inconnue, "inconnu", {"cpu.bits_unknown"}},
      {"Intel(R) Pentium(R) M processor", "64 bits", 0, Capacite64::Oui, "certain", {}},
      {"Intel(R) Core(TM)2 Duo CPU E8400", "32 bits", 0, Capacite64::Oui, "probable", {"cpu.64bit_but_os32"}},
      {"Genuine Intel(R) CPU T2400 Core(TM) Duo", "32 bits", 64, Capacite64::Non, "probable", {"cpu.32bit"}},
      {"Intel(R) Core(TM) i5-3320M", "32 bits", 0, Capacite64::Oui, "probable", {"cpu.64bit_but_os32"}},
      {"Intel(R) Atom(TM) CPU N270", "32 bits", 0, Capacite64::Non, "probable", {"cpu.32bit"}},
      {"AMD Athlon(tm) 64 X2", "", 0, Capacite64::Oui, "probable", {}},
      // The Celeron J and N of 32-bit Windows tablets and small laptops are 64-bit.
      {"Intel(R) Celeron(R) N4020 CPU @ 1.10GHz", "32 bits", 0, Capacite64::Oui, "probable", {"cpu.64bit_but_os32"}},
      {"Intel(R) Celeron(R) CPU N3050", "32 bits", 0, Capacite64::Inconnue, "inconnu", {"cpu.bits_unknown"}},
      {"Intel(R) Celeron(R) J4125 CPU @ 2.00GHz", "32 bits", 32, Capacite64::Oui, "probable", {"cpu.64bit_but_os32"}},
      {"Intel(R) Celeron(R) M processor 1.50GHz", "32 bits", 0, Capacite64::Non, "probable", {"cpu.32bit"}},
  };
  for (const auto& c : cas) {
    Inventaire i;
    i.cpu = c.cpu;
    i.os_arch = c.os_arch;
    i.data_width = c.data_width;
    auto [capacite, certitude] = verdict_cpu_64(i);
    EXPECT_EQ(capacite, c.capacite) << c.cpu;
    EXPECT_EQ(certitude, c.certitude) << c.cpu;
    auto constats = constats_inventaire(i);
    EXPECT_EQ(ids(constats), c.constats) << c.cpu << " " << c.os_arch;
  }
  Inventaire i;
  i.cpu = "Processeur Mystère";
  i.os_arch = "32 bits";
  i.data_width = 64;
  EXPECT_EQ(constats_inventaire(i)[0].detail,
            "La machine peut recevoir un Linux 64 bits et exploiter toute sa mémoire (déduit du modèle de processeur, "
            "à confirmer en session live).");
}

TEST(Regles, Memoire) {
  struct Cas {
    std::uint64_t ram;
    std::string id, sujet;
  };
  // 4187593113 bytes is just under 3.9 GiB and shows as 3,9 Go in the low finding. 5 GiB raises
  // nothing, and neither does 0, which means unknown.
  std::vector<Cas> cas{{2 * GIO, "ram.very_low", "2,0 Go"},
                       {4187593113ull, "ram.low", "3,9 Go"},
                       {5 * GIO, "", ""},
                       {0, "", ""}};
  for (const auto& c : cas) {
    Inventaire i;
    i.ram = c.ram;
    auto k = constats_inventaire(i);
    if (c.id.empty()) {
      EXPECT_TRUE(k.empty()) << c.ram;
    } else {
      ASSERT_EQ(k.size(), 1u);
      EXPECT_EQ(k[0].id, c.id);
      EXPECT_EQ(k[0].sujet, c.sujet);
    }
  }
}

TEST(Regles, EspaceDisque) {
  struct Cas {
    std::uint64_t libre;
    std::string lecteur_volume;
    std::string gravite;  // "" for no finding
    std::string titre;
  };
  // Only the system drive is checked, with the letters compared case-insensitively (c: matches
  // C:). 30 GiB free warns, 20 GiB blocks, 50 GiB passes and 0 is treated as unknown.
  std::vector<Cas> cas{
      {30 * GIO, "c:", "warn", "Espace libre insuffisant pour un dual-boot (30 Go)"},
      {20 * GIO, "C:", "block", "Espace libre insuffisant pour un dual-boot (20 Go)"},
      {0, "C:", "", ""},
      {30 * GIO, "D:", "", ""},
      {50 * GIO, "C:", "", ""},
  };
  for (const auto& c : cas) {
    Inventaire i;
    i.lecteur_systeme = "C:";
    i.volumes = {{c.lecteur_volume, c.libre}};
    auto k = constats_inventaire(i);
    if (c.gravite.empty()) {
      EXPECT_TRUE(k.empty()) << c.libre;
      continue;
    }
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].id, "storage.space");
    EXPECT_EQ(k[0].gravite, c.gravite);
    EXPECT_EQ(k[0].titre, c.titre);
    EXPECT_EQ(k[0].sujet, "C:");
  }
}

TEST(Regles, Graphiques) {
  struct Cas {
    std::vector<Carte> cartes;
    std::vector<std::string> constats;
    std::string gravite_premiere;
  };
  // NVIDIA findings come first, then Optimus, then Intel. Microsoft's basic adapter and the QEMU
  // id both count as virtual, an ASPEED card raises nothing, and the AMD card is recognised with
  // no vendor id.
  std::vector<Cas> cas{
      {{{"NVIDIA GeForce GTX 760", "NVIDIA", "10de", false}}, {"gpu.nvidia.kepler"}, "warn"},
      {{{"NVIDIA GeForce GTX 960M", "NVIDIA", "10de", false}}, {"gpu.nvidia.unknown"}, "warn"},
      {{{"Intel(R) UHD Graphics 620", "Intel Corporation", "8086", false},
        {"NVIDIA GeForce MX150", "NVIDIA", "10de", false}},
       {"gpu.nvidia.tesla", "gpu.optimus", "gpu.intel.native"},
       "warn"},
      {{{"Microsoft Basic Display Adapter", "", "1414", false}}, {"gpu.virtual"}, "info"},
      {{{"ASPEED Graphics Family", "ASPEED", "1a03", false}}, {}, ""},
      {{{"Intel(R) Arc(TM) A770 Graphics", "Intel", "8086", false}}, {"gpu.intel.arc"}, "warn"},
      {{{"AMD Radeon RX 6600", "Advanced Micro Devices, Inc.", std::nullopt, false}}, {"gpu.amd.native"}, "info"},
      {{{"Standard VGA", "QEMU", "1234", false}}, {"gpu.virtual"}, "info"},
  };
  for (const auto& c : cas) {
    Inventaire i;
    i.gpus = c.cartes;
    auto k = constats_inventaire(i);
    EXPECT_EQ(ids(k), c.constats) << c.cartes[0].nom;
    if (!k.empty()) {
      EXPECT_EQ(k[0].gravite, c.gravite_premiere);
    }
  }
  Inventaire i;
  i.gpus = {{"NVIDIA GeForce GTX 760", "NVIDIA", "10de", false}};
  EXPECT_EQ(constats_inventaire(i)[0].titre, "Carte NVIDIA ancienne : pilote 470 (legacy), abandonné");
}

TEST(Regles, SerieGpu) {
  struct Cas {
    std::string nom;
    std::optional<std::uint64_t> serie;
  };
  // The series is the model number rounded down to hundreds: 1650 gives 1600, 1080 gives 1000 and
  // 620 gives 600. Memory sizes such as 8GB are ignored, and GeForce 960M yields none.
  std::vector<Cas> cas{{"NVIDIA GeForce RTX 3060", 3000}, {"GeForce GTX 1650", 1600}, {"GTX 1080 8GB", 1000},
                       {"GeForce GTX 960", 900},          {"RTX 4090 24 GB", 4000},  {"GeForce 960M", std::nullopt},
                       {"Quadro P2000", 2000},           {"NVIDIA Quadro K620", 600}};
  for (const auto& c : cas) EXPECT_EQ(serie_gpu(c.nom), c.serie) << c.nom;
}

TEST(Regles, Wifi) {
  struct Cas {
    const char* nom;
    std::vector<Carte> cartes;
    std::vector<std::string> constats;
  };
  // net.no_fallback appears when the only network card is wireless and not Intel, so adding
  // Ethernet removes it. The cases also pin the order of the two findings.
  std::vector<Cas> cas{
      {"Broadcom seul", {{"Broadcom 802.11ac", "Broadcom", "14e4", true}}, {"wifi.broadcom", "net.no_fallback"}},
      {"Broadcom et Ethernet",
       {{"Broadcom 802.11ac", "Broadcom", "14e4", true}, {"Realtek PCIe GbE", "Realtek", "10ec", false}},
       {"wifi.broadcom"}},
      {"Intel seul", {{"Intel Wi-Fi 6", "Intel", "8086", true}}, {"wifi.intel"}},
      {"Realtek USB seul", {{"Realtek 8811CU Wireless", "Realtek", "0bda", true}}, {"net.no_fallback", "wifi.realtek"}},
      {"inconnu seul", {{"Wi-Fi X", "X", "abcd", true}}, {"net.no_fallback", "wifi.unknown"}},
  };
  for (const auto& c : cas) {
    Inventaire i;
    i.reseau = c.cartes;
    EXPECT_EQ(ids(constats_inventaire(i)), c.constats) << c.nom;
  }
  Inventaire i;
  i.reseau = {{"Intel Wi-Fi 6", "Intel", "8086", true}};
  auto k = constats_inventaire(i);
  EXPECT_EQ(k[0].gravite, "info");
  EXPECT_EQ(k[0].titre, "Wi-Fi Intel : géré nativement");
  EXPECT_EQ(k[0].action, "");
  i.reseau = {{"Broadcom 802.11ac", "Broadcom", "14e4", true}};
  k = constats_inventaire(i);
  EXPECT_EQ(k[0].titre, "Wi-Fi Broadcom : ne fonctionnera pas immédiatement");
  // The OS name is set first so the inventory is not otherwise empty, since an empty one keeps the
  // verdict at inconnu. The Broadcom finding then blocks.
  i.os_nom = "Windows 10";
  EXPECT_EQ(verdict_audit(i, k), "block");
}

TEST(Regles, OrdreEtVerdict) {
  Inventaire i;
  i.os_nom = "Microsoft Windows 10 Famille";
  i.os_famille = "10";
  i.demarrage_rapide = true;
  i.bitlocker = true;
  auto k = constats_inventaire(i);
  // Findings come in a fixed order, and secure boot slots in between BitLocker and fast startup.
  EXPECT_EQ(ids(k), (std::vector<std::string>{"storage.bitlocker", "firmware.faststartup", "os.eol"}));
  EXPECT_EQ(k[2].titre, "Windows 10 : fin de support");
  EXPECT_EQ(k[2].detail,
            "Windows 10 n'est plus mis à jour depuis octobre 2025. La machine ne reçoit plus de correctifs de "
            "sécurité.");
  // The subject of the end-of-support finding is the full OS name, while the title uses only the
  // family.
  EXPECT_EQ(k[2].sujet, "Microsoft Windows 10 Famille");
  i.secure_boot = true;
  EXPECT_EQ(ids(constats_inventaire(i)),
            (std::vector<std::string>{"storage.bitlocker", "firmware.secureboot", "firmware.faststartup", "os.eol"}));
  // Unknown BitLocker state: no finding, never "not encrypted".
  i.bitlocker.reset();
  EXPECT_EQ(trouver(constats_inventaire(i), "storage.bitlocker"), nullptr);
  // Findings alone do not make a verdict: with no other inventory data it stays inconnu.
  Inventaire vide_mais_constats;
  vide_mais_constats.bitlocker = true;
  EXPECT_EQ(verdict_audit(vide_mais_constats, constats_inventaire(vide_mais_constats)), "inconnu");
}

TEST(Regles, ImprimantesEtControleurs) {
  Inventaire i;
  i.imprimantes = {"P1", "P2", "P3", "P4", "P5"};
  auto k = constats_inventaire(i);
  // The title counts every printer, while the subject lists at most six names joined by commas, as
  // the eight-printer case shows.
  EXPECT_EQ(k[0].titre, "5 imprimante(s) à vérifier");
  EXPECT_EQ(k[0].sujet, "P1, P2, P3, P4, P5");
  i.imprimantes = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"};
  k = constats_inventaire(i);
  EXPECT_EQ(k[0].titre, "8 imprimante(s) à vérifier");
  EXPECT_EQ(k[0].sujet, "P1, P2, P3, P4, P5, P6");
  Inventaire j;
  // Both controllers are merged into one blocking finding, with their names joined by semicolons.
  // UEFI firmware with an MBR scheme raises firmware.mixed.
  j.controleurs = {"Intel(R) RST Premium", "Contrôleur RAID Controller"};
  k = constats_inventaire(j);
  ASSERT_EQ(ids(k), std::vector<std::string>{"intel_rst_vmd"});
  EXPECT_EQ(k[0].gravite, "block");
  EXPECT_EQ(k[0].sujet, "Intel(R) RST Premium; Contrôleur RAID Controller");
  Inventaire m;
  m.firmware = "UEFI";
  m.schema = "MBR";
  EXPECT_EQ(ids(constats_inventaire(m)), std::vector<std::string>{"firmware.mixed"});
}

// A missing key gives false, and so does the _comment key.
TEST(Regles, CorrespondListeMotifs) {
  EXPECT_TRUE(correspond_liste_motifs("intel core i7", "cpu_64bit_families"));
  EXPECT_FALSE(correspond_liste_motifs("intel core i7", "cle_absente"));
  EXPECT_FALSE(correspond_liste_motifs("intel core i7", "_comment"));
}

}  // namespace
