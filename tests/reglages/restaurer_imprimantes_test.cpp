/*
 * Tests the printer restore from a migration folder. It first checks the exact PowerShell text
 * built for a network printer, a shared printer and a default printer. It then runs
 * restaurer_imprimantes against a fake powershell whose answers are written in advance. Each run
 * is judged by the summary it returns, the steps it appends to a_faire, the scripts the fake
 * logged in order, and the progress detail. Further cases cover a missing or malformed file,
 * values of the wrong JSON type, no PowerShell at all, and how much input is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "plateforme/processus.h"
#include "reglages/restaurer_imprimantes.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// Fake powershell on PATH, its canned answers keyed by a word of the script, and a migration folder.
struct BancImprimantes {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::DossierTemporaire migration;
  // Members are built in declaration order, so sorties already has its path when this sets
  // KVT_FAUX_SORTIES to it; the fake writes its script log there and reads its answers from there.
  kvt_test::VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  Progression progression;
  std::vector<std::string> a_faire;

  void imprimantes(const std::string& json) { kvt_test::ecrire_fichier(migration / "reglages/imprimantes.json", json); }
  void reponse(const std::string& mot, const std::string& sortie) {
    kvt_test::ecrire_fichier(sorties / "powershell" / (mot + ".sortie"), sortie);
  }
  std::string restaurer() { return restaurer_imprimantes(migration.chemin, progression, a_faire); }
  // The scripts that ran, in order (the runner's three first lines included).
  std::vector<std::string> scripts() const {
    std::vector<std::string> r;
    const std::string log = kvt_test::lire_fichier(sorties / "powershell_scripts.log");
    std::size_t debut = 0;
    // Each script is closed by the six-character separator, so debut = p + 6 starts the next
    // script, and any text after the last separator is dropped: "A\n----\nB\n----\n" gives {"A",
    // "B"}.
    for (std::size_t p; (p = log.find("\n----\n", debut)) != std::string::npos; debut = p + 6)
      r.push_back(log.substr(debut, p - debut));
    return r;
  }
};

}  // namespace

TEST(RestaurerImprimantes, ScriptReseauEnCinqLignes) {
  const ImprimanteSauvee i{"Bureau d'Anne", "", "HP Universal", "IP_10.0.0.5", "10.0.0.5", false};
  // The script answers EXISTE when the printer is already there and PILOTE when the driver is
  // missing; otherwise it adds the port if absent, then the printer, and answers OK or ECHEC. The
  // quote in the name is doubled, PowerShell's escape inside single quotes.
  EXPECT_EQ(script_imprimante_reseau(i),
            "if (Get-Printer -Name 'Bureau d''Anne') { 'EXISTE' }\r\n"
            "elseif (Get-PrinterDriver -Name 'HP Universal') {\r\n"
            "if (-not (Get-PrinterPort -Name 'IP_10.0.0.5')) { Add-PrinterPort -Name 'IP_10.0.0.5' "
            "-PrinterHostAddress '10.0.0.5' }\r\n"
            "Add-Printer -Name 'Bureau d''Anne' -DriverName 'HP Universal' -PortName 'IP_10.0.0.5'; "
            "if($?){'OK'} else {'ECHEC'}\r\n"
            "} else { 'PILOTE' }");
  // The typographic apostrophe is doubled too, since PowerShell also reads it as a single quote. A
  // shared printer's script answers only OK and has no ECHEC branch.
  EXPECT_EQ(script_imprimante_partagee({"\\\\srv\\Anne’s", "", "", "", "", false}),
            "Add-Printer -ConnectionName '\\\\srv\\Anne’’s'; if($?){'OK'}");
  EXPECT_EQ(script_imprimante_defaut({"X", "", "", "", "", true}),
            "(Get-CimInstance Win32_Printer | Where-Object { $_.Name -eq 'X' }) | Invoke-CimMethod -MethodName "
            "SetDefaultPrinter");
}

TEST(RestaurerImprimantes, ChaqueGenreDImprimante) {
  BancImprimantes b;
  b.imprimantes(R"([
    {"nom": "Bureau-Existe", "ip": "192.168.1.20", "pilote": "HP Universal", "port": "IP_1", "defaut": true},
    {"nom": "Salon", "ip": "10.0.0.5", "pilote": "Brother HL", "port": "IP_2"},
    {"nom": "Atelier", "ip": "10.0.0.6", "pilote": "Canon", "port": "IP_3", "defaut": "true"},
    {"nom": "Imprimante USB", "type": "Local", "ip": ""},
    {"nom": "Partage", "type": "Connection"},
    {"nom": "\\\\serveur\\hp"},
    {"nom": "OKI C332", "ip": "10.0.0.7", "pilote": "OKI", "port": "IP_4"}
  ])");
  // Bureau-Existe is already present, Salon lacks its driver, and Atelier and Partage are added;
  // the USB printer and the UNC name \\serveur\hp get no answer.
  b.reponse("Bureau-Existe", "EXISTE\r\n");
  b.reponse("Salon", "PILOTE\r\n");
  b.reponse("Atelier", "OK\r\n");
  b.reponse("Partage", "OK\r\n");
  // A failed add whose error message repeats the name: "OK" only inside a longer line.
  b.reponse("OKI C332", "Add-Printer : accès refusé pour 'OKI C332'\r\nECHEC\r\n");

  // Only a whole answer line counts. OKI C332's output holds OK inside a longer line and ends in
  // ECHEC, so it is not installed. The names listed keep the file's order.
  EXPECT_EQ(b.restaurer(), "3 sur 7 installée(s) : Bureau-Existe, Atelier, Partage");
  EXPECT_EQ(b.a_faire, (std::vector<std::string>{
                           "Imprimante « Salon » (10.0.0.5) : installer le pilote « Brother HL », puis l'ajouter.",
                           "Imprimante « Imprimante USB » (USB) : la brancher ; Windows l'installera.",
                           "Imprimante « \\\\serveur\\hp » : ajout impossible, à faire à la main.",
                           "Imprimante « OKI C332 » : ajout impossible, à faire à la main.",
                       }));
  const auto scripts = b.scripts();
  // Nothing runs for the USB printer; the default printer is set again after "EXISTE" only ("defaut" must
  // be the literal true).
  ASSERT_EQ(scripts.size(), 7u);
  EXPECT_NE(scripts[0].find("Get-Printer -Name 'Bureau-Existe'"), std::string::npos);
  EXPECT_NE(scripts[1].find("Where-Object { $_.Name -eq 'Bureau-Existe' }"), std::string::npos);
  EXPECT_NE(scripts[2].find("Get-PrinterDriver -Name 'Brother HL'"), std::string::npos);
  EXPECT_NE(scripts[3].find("Add-Printer -Name 'Atelier'"), std::string::npos);
  EXPECT_NE(scripts[4].find("Add-Printer -ConnectionName 'Partage'; if($?){'OK'}"), std::string::npos);
  EXPECT_NE(scripts[5].find("Add-Printer -ConnectionName '\\\\serveur\\hp'"), std::string::npos);
  EXPECT_NE(scripts[6].find("Get-Printer -Name 'OKI C332'"), std::string::npos);
  std::size_t defauts = 0;
  for (const auto& s : scripts) defauts += s.find("SetDefaultPrinter") != std::string::npos;
  EXPECT_EQ(defauts, 1u);
  EXPECT_EQ(b.progression.detail.lire(), "OKI C332");
}

TEST(RestaurerImprimantes, UnSeulObjetEstUneListeDUne) {
  BancImprimantes b;
  b.imprimantes(R"({"nom": "Seule", "ip": "10.1.1.1", "pilote": "P", "port": "Q"})");
  b.reponse("Seule", "OK\r\n");
  EXPECT_EQ(b.restaurer(), "1 sur 1 installée(s) : Seule");
  EXPECT_TRUE(b.a_faire.empty());
}

TEST(RestaurerImprimantes, FichierAbsentOuInvalideNeDonneRien) {
  // These inputs are a missing file, broken JSON, a number, a string, an empty list, and a valid
  // value followed by more text. Each gives zero printers, no step and no script, so trailing data
  // rejects the whole file rather than keeping its first value.
  const std::vector<std::optional<std::string>> contenus = {std::nullopt, "{ pas du json", "42", "\"texte\"",
                                                            "[]", R"({"nom": 1} {})"};
  for (const auto& c : contenus) {
    BancImprimantes b;
    if (c) b.imprimantes(*c);
    EXPECT_EQ(b.restaurer(), "0 sur 0 installée(s)") << c.value_or("absent");
    EXPECT_TRUE(b.a_faire.empty());
    EXPECT_TRUE(b.scripts().empty());
  }
}

TEST(RestaurerImprimantes, ValeursQuiNeSontPasDesTextes) {
  BancImprimantes b;
  // ip 10 is a number, not text, and 7 is not an object, yet both count toward the 2 printers.
  b.imprimantes(R"([{"nom": "Réseau", "ip": 10, "type": null}, 7])");
  EXPECT_EQ(b.restaurer(), "0 sur 2 installée(s)");
  // Without a text address both are USB printers; the second has no name at all.
  EXPECT_EQ(b.a_faire, (std::vector<std::string>{
                           "Imprimante « Réseau » (USB) : la brancher ; Windows l'installera.",
                           "Imprimante «  » (USB) : la brancher ; Windows l'installera.",
                       }));
}

TEST(RestaurerImprimantes, SansPowershellTouteImprimanteEstAFaire) {
  BancImprimantes b;
  kvt_test::DossierTemporaire vide;
  // No PowerShell on PATH, under SystemRoot, nor in the folders looked in before PATH.
  kvt_test::VariableTemporaire path{"PATH", vide.chemin.string()};
  kvt_test::VariableTemporaire racine{"SystemRoot", vide.chemin.string()};
  auto sans_dossiers = fixer_dossiers_programmes({});
  b.imprimantes(R"([{"nom": "OK", "type": "connection"}, {"nom": "EXISTE", "ip": "1.2.3.4"}])");
  // With no PowerShell found, both printers become steps done by hand, whatever their type, and
  // the fake program is never called.
  EXPECT_EQ(b.restaurer(), "0 sur 2 installée(s)");
  EXPECT_EQ(b.a_faire, (std::vector<std::string>{
                           "Imprimante « OK » : ajout impossible, à faire à la main.",
                           "Imprimante « EXISTE » : ajout impossible, à faire à la main.",
                       }));
  EXPECT_TRUE(b.faux.appels().empty());
}

// Outside input: a file of tiny values, each a printer record taking tens of times its text, gives no
// printer before it fills the memory; a capture's file of the same size is read whole.
TEST(RestaurerImprimantes, ValeursMinusculesRefusees) {
  const kvt_test::CasEntrees cas[] = {
      {"imprimantes d'une capture",
       [](std::size_t n) {
         // Each record is shaped like a capture's, with its address built from the index: n = 300
         // gives 300 / 256 % 256 = 1 and 300 % 256 = 44, so IP_10.0.1.44. The doubled braces are
         // fmt's literal braces.
         return fmt::format("{{\"port\":\"IP_10.0.{}.{}\",\"pilote\":\"HP Universal Printing PCL 6\",\"type\":"
                            "\"Local\",\"serveur\":null,\"partage\":null,\"defaut\":false,\"nom\":\"Imprimante {}\","
                            "\"ip\":\"10.0.{}.{}\"}},",
                            n / 256 % 256, n % 256, n, n / 256 % 256, n % 256);
       },
       true},
      {"valeurs minuscules", [](std::size_t) { return std::string("0,"); }, false},
  };
  for (const auto& c : cas) {
    // The list is filled by repeating the entry up to about 4 MiB (4 << 20 bytes) and closed by a
    // final 0; n is the number of repetitions.
    const auto [texte, n] = kvt_test::entrees_repetees("[", c.entree, "0]", 4u << 20);
    kvt_test::DossierTemporaire migration;
    kvt_test::ecrire_fichier(migration / "reglages/imprimantes.json", texte);
    // A capture's file yields its n records plus the closing 0, which counts as a nameless
    // printer, as 7 does above; the file of tiny values yields none.
    EXPECT_EQ(lire_imprimantes_sauvees(migration.chemin).size(), c.lu ? n + 1 : 0) << c.nom;
  }
}
