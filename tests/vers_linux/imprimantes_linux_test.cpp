/*
 * Checks the restore of saved Windows printers on Linux. `restaurer_imprimantes_linux` reads
 * reglages/imprimantes.json from the migration folder and adds each printer with an IP as a CUPS
 * queue through `lpadmin`, which `FauxProgrammes` stands in for and records. Replies are steered
 * by files in the folder named by KVT_FAUX_SORTIES. The function returns an "N ajoutée(s) sur M"
 * summary, makes the default printer with `lpoptions`, logs failures to the progress journal, and
 * lists to-do lines for printers left to add by hand. The helpers `lire_imprimantes_sauvees` and
 * `nom_file_impression` are also tested alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commun/progression.h"
#include "support/support.h"
#include "vers_linux/imprimantes_linux.h"

namespace {

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::VariableTemporaire;

const std::string base = "https://www.openprinting.org/printers";

// As the capture stores it: PowerShell's compact JSON, keys in its own order.
const std::string quatre_imprimantes =
    R"([{"pilote":"HP Universal","defaut":true,"nom":"Bureau – 2e étage","type":"Connection","port":"IP_1",)"
    R"("ip":"192.168.1.20","partage":null,"serveur":null},)"
    R"({"nom":"Salon","ip":"10.0.0.5","defaut":"true"},)"
    R"({"nom":"Canon USB","ip":null,"defaut":false,"port":"USB001"},)"
    R"({"nom":"Refusée","ip":"10.0.0.9","defaut":true}])";

// `var_sorties` is declared after `sorties`, so the folder exists when the variable is set. The
// constructor always writes the JSON file.
struct BancImprimantesLinux {
  FauxProgrammes faux;
  DossierTemporaire sorties, migration;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  Progression progression;
  std::vector<std::string> a_faire;
  explicit BancImprimantesLinux(const std::string& json) {
    ecrire_fichier(migration / "reglages/imprimantes.json", json);
  }
  std::string restaurer() { return restaurer_imprimantes_linux(migration.chemin, progression, a_faire); }
};

TEST(ImprimantesLinux, FilesAjouteesAvecLpadmin) {
  BancImprimantesLinux banc(quatre_imprimantes);
  // Names the queue that the fake `lpadmin` refuses.
  ecrire_fichier(banc.sorties / "lpadmin.refus", "Refus_e\n");
  // Two of four: Canon USB has no IP, and Refusée's queue was refused.
  EXPECT_EQ(banc.restaurer(), "2 ajoutée(s) sur 4 : Bureau – 2e étage, Salon");
  EXPECT_EQ(banc.faux.appels(),
            (std::vector<std::string>{
                "lpadmin|-p|Bureau___2e__tage|-E|-v|ipp://192.168.1.20/ipp/print|-m|everywhere|-D|Bureau – 2e étage",
                "lpoptions|-d|Bureau___2e__tage",
                "lpadmin|-p|Salon|-E|-v|ipp://10.0.0.5/ipp/print|-m|everywhere|-D|Salon",
                "lpadmin|-p|Refus_e|-E|-v|ipp://10.0.0.9/ipp/print|-m|everywhere|-D|Refusée",
            }));
  EXPECT_EQ(banc.progression.journal.lire(),
            (std::vector<std::string>{"Imprimante Refusée : lpadmin: Unable to query printer: Connection refused"}));
  // Printers not added get a to-do line: the one without an IP is to be plugged in, and the
  // refused one needs a driver.
  EXPECT_EQ(banc.a_faire,
            (std::vector<std::string>{
                "Imprimante « Canon USB » (USB ou partagée) : la brancher ; vérifier le modèle sur " + base +
                    " s'il n'est pas reconnu.",
                "Imprimante « Refusée » (10.0.0.9) : pas reconnue sans pilote, l'ajouter dans les réglages "
                "d'impression (pilote du fabricant ou " + base + ").",
            }));
  EXPECT_EQ(banc.progression.detail.lire(), "Refusée");
}

// Printers whose names give one queue name (CUPS compares them without case) each get a queue of their
// own: the later ones take a number, within the length of a queue name.
TEST(ImprimantesLinux, NomsDeFileDejaPris) {
  // Seventy characters, more than the 60 a queue name keeps.
  const std::string longue(70, 'L');
  BancImprimantesLinux banc(R"j([{"nom":"Bureau (1)","ip":"10.0.0.1"},{"nom":"Bureau _1","ip":"10.0.0.2"},)j"
                            R"j({"nom":"BUREAU__1","ip":"10.0.0.3"},{"nom":")j" + longue + R"j(","ip":"10.0.0.4"},)j"
                            R"j({"nom":")j" + longue + R"j(x","ip":"10.0.0.5"}])j");
  EXPECT_EQ(banc.restaurer(), "5 ajoutée(s) sur 5 : Bureau (1), Bureau _1, BUREAU__1, " + longue + ", " + longue + "x");
  std::vector<std::string> files;
  for (const auto& a : banc.faux.appels()) files.push_back(a.substr(0, a.find("|-E|")));
  // "Bureau (1)", "Bureau _1" and "BUREAU__1" all give Bureau__1, ignoring case, so the later ones
  // get _2 and _3 while keeping their own case. The 71-character name cuts to the same 60 'L', so
  // it becomes 58 'L' plus "_2", which is still 60.
  EXPECT_EQ(files, (std::vector<std::string>{"lpadmin|-p|Bureau__1", "lpadmin|-p|Bureau__1_2", "lpadmin|-p|BUREAU__1_3",
                                             "lpadmin|-p|" + std::string(60, 'L'),
                                             "lpadmin|-p|" + std::string(58, 'L') + "_2"}));
}

// A name without any ASCII letter or digit gives no queue name, which CUPS refuses: such printers still get a
// queue of their own, named in the program's words.
TEST(ImprimantesLinux, NomSansCaractereDeFile) {
  BancImprimantesLinux banc(R"j([{"nom":"Принтер","ip":"10.0.0.1","defaut":true},{"nom":"打印机","ip":"10.0.0.2"},)j"
                            R"j({"ip":"10.0.0.3"}])j");
  // The printer without a name adds an empty name to the summary and an empty `-D`.
  EXPECT_EQ(banc.restaurer(), "3 ajoutée(s) sur 3 : Принтер, 打印机, ");
  EXPECT_EQ(banc.faux.appels(),
            (std::vector<std::string>{
                "lpadmin|-p|imprimante|-E|-v|ipp://10.0.0.1/ipp/print|-m|everywhere|-D|Принтер",
                "lpoptions|-d|imprimante",
                "lpadmin|-p|imprimante_2|-E|-v|ipp://10.0.0.2/ipp/print|-m|everywhere|-D|打印机",
                "lpadmin|-p|imprimante_3|-E|-v|ipp://10.0.0.3/ipp/print|-m|everywhere|-D|",
            }));
}

TEST(ImprimantesLinux, SansLpadmin) {
  BancImprimantesLinux banc(quatre_imprimantes);
  DossierTemporaire vide;
  // A PATH holding only an empty folder, so `lpadmin` cannot be found and every printer goes to
  // the to-do list with its address.
  VariableTemporaire path("PATH", vide.chemin.string());
  EXPECT_EQ(banc.restaurer(), "0 ajoutée(s) sur 4");
  EXPECT_TRUE(banc.faux.appels().empty());
  EXPECT_EQ(banc.a_faire,
            (std::vector<std::string>{
                "Imprimante « Bureau – 2e étage » : l'ajouter dans les réglages d'impression, adresse 192.168.1.20.",
                "Imprimante « Salon » : l'ajouter dans les réglages d'impression, adresse 10.0.0.5.",
                "Imprimante « Canon USB » (USB ou partagée) : la brancher ; vérifier le modèle sur " + base +
                    " s'il n'est pas reconnu.",
                "Imprimante « Refusée » : l'ajouter dans les réglages d'impression, adresse 10.0.0.9.",
            }));
}

TEST(ImprimantesLinux, FormesDuFichier) {
  struct Cas {
    const char* nom;
    std::optional<std::string> json;  // absent: no file
    std::string detail;
    std::vector<std::string> appels;
  };
  const std::vector<Cas> cas{
      {"un seul objet", R"({"nom":"Seule","ip":"10.1.1.1","defaut":true})", "1 ajoutée(s) sur 1 : Seule",
       {"lpadmin|-p|Seule|-E|-v|ipp://10.1.1.1/ipp/print|-m|everywhere|-D|Seule", "lpoptions|-d|Seule"}},
      {"tableau vide", "[]", "0 ajoutée(s) sur 0", {}},
      {"fichier absent", std::nullopt, "0 ajoutée(s) sur 0", {}},
      {"JSON invalide", "[{\"nom\":", "0 ajoutée(s) sur 0", {}},
      {"autre valeur", "\"imprimante\"", "0 ajoutée(s) sur 0", {}},
      {"ip qui n'est pas un texte", R"([{"nom":"X","ip":12}])", "0 ajoutée(s) sur 1", {}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BancImprimantesLinux banc(c.json.value_or(""));
    // The bench always writes the file, so the absent case deletes it afterwards.
    if (!c.json) fs::remove(banc.migration / "reglages/imprimantes.json");
    EXPECT_EQ(banc.restaurer(), c.detail);
    EXPECT_EQ(banc.faux.appels(), c.appels);
  }
}

TEST(ImprimantesLinux, LectureDesChamps) {
  DossierTemporaire migration;
  ecrire_fichier(migration / "reglages/imprimantes.json",
                 R"([{"nom":42,"ip":"1.2.3.4","defaut":1},{"ip":null,"defaut":true},"texte"])");
  auto liste = lire_imprimantes_sauvees(migration.chemin);
  ASSERT_EQ(liste.size(), 3u);
  EXPECT_EQ(liste[0].nom, "");
  EXPECT_EQ(liste[0].ip, "1.2.3.4");
  EXPECT_FALSE(liste[0].defaut);
  EXPECT_EQ(liste[1].ip, "");
  EXPECT_TRUE(liste[1].defaut);
  EXPECT_EQ(liste[2].nom, "");
}

TEST(ImprimantesLinux, NomDeFile) {
  struct Cas {
    std::string nom;
    std::string attendu;
  };
  const std::vector<Cas> cas{
      {"Bureau – 2e étage", "Bureau___2e__tage"},
      {"__HP LaserJet__", "HP_LaserJet"},
      {"-Brother-", "-Brother-"},
      {"ééé", ""},
      {std::string(70, 'a'), std::string(60, 'a')},
      {"\\\\serveur\\Canon", "serveur_Canon"},
  };
  for (const auto& c : cas) EXPECT_EQ(nom_file_impression(c.nom), c.attendu) << c.nom;
}

}  // namespace
