// The audit file: exact layout, round trip and the strict reader's cases.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "audit/audit.h"
#include "support/support.h"

namespace {

Audit audit_complet() {
  Audit a;
  a.verdict = "block";
  a.constats = {Constat{"storage.bitlocker", "block", "Titre \"cité\"", "Ligne 1\nligne 2\t\\fin", "", "C:"},
                Constat{"os.eol", "info", "Windows 10 : fin de support", "é à ç œ", "", ""}};
  a.distributions = {Distro{"Linux Mint (Cinnamon)", "Raison"}};
  a.logiciels = {Correspondance{"Notepad++", "equivalent",
                                {Cible{"natif", "kate", "Kate"}, Cible{"wine", "notepad++", "Notepad++ sous Wine"}},
                                "Note"},
                 Correspondance{"Inconnu", "unknown", {}, ""}};
  Inventaire& i = a.inventaire;
  i.fabricant = "Dell Inc.";
  i.ram = 17179869184;
  i.portable = true;
  i.os_famille = "11";
  i.coeurs = 8;
  i.data_width = 64;
  i.gpus = {Carte{"NVIDIA GeForce RTX 3060", "NVIDIA", "10de", false}, Carte{"Écran", "", std::nullopt, false}};
  i.reseau = {Carte{"Intel Wi-Fi 6", "Intel", "8086", true}};
  i.volumes = {{"C:", 18446744073709551615ull}, {"D:", 0}};
  i.schema = "GPT";
  i.controleurs = {"Contrôleur"};
  i.firmware = "UEFI";
  i.secure_boot = true;
  i.demarrage_rapide = false;
  i.imprimantes = {"HP"};
  i.wifi = {"Maison", "Bureau"};
  a.inventaire = i;
  a.inventaire.cpu = std::string("\x01\x1f", 2);
  return a;
}

const char* const AUDIT_VIDE =
    "{\n"
    "  \"verdict\": \"ok\",\n"
    "  \"constats\": [],\n"
    "  \"distributions\": [],\n"
    "  \"logiciels\": [\n"
    "    {\n"
    "      \"windows\": \"A \\\"b\\\" \\\\ é\",\n"
    "      \"verdict\": \"same\",\n"
    "      \"cibles\": [\n"
    "        {\n"
    "          \"kind\": \"natif\",\n"
    "          \"id\": \"x\",\n"
    "          \"label\": \"\"\n"
    "        }\n"
    "      ],\n"
    "      \"note\": \"\"\n"
    "    }\n"
    "  ],\n"
    "  \"inventaire\": {\n"
    "    \"fabricant\": \"\",\n"
    "    \"modele\": \"\",\n"
    "    \"ram\": 0,\n"
    "    \"portable\": false,\n"
    "    \"os_nom\": \"\",\n"
    "    \"os_famille\": \"\",\n"
    "    \"os_arch\": \"\",\n"
    "    \"lecteur_systeme\": \"\",\n"
    "    \"cpu\": \"\",\n"
    "    \"coeurs\": 0,\n"
    "    \"data_width\": 0,\n"
    "    \"gpus\": [\n"
    "      {\n"
    "        \"nom\": \"G\",\n"
    "        \"vendeur\": \"\",\n"
    "        \"pci\": null,\n"
    "        \"sans_fil\": false\n"
    "      }\n"
    "    ],\n"
    "    \"reseau\": [],\n"
    "    \"volumes\": [\n"
    "      [\n"
    "        \"C:\",\n"
    "        4294967296\n"
    "      ]\n"
    "    ],\n"
    "    \"schema\": \"\",\n"
    "    \"controleurs\": [],\n"
    "    \"firmware\": \"\",\n"
    "    \"secure_boot\": null,\n"
    "    \"demarrage_rapide\": null,\n"
    "    \"bitlocker\": null,\n"
    "    \"imprimantes\": [],\n"
    "    \"wifi\": [\n"
    "      \"\\b\\t\\n\\f\\r\\u0001\"\n"
    "    ]\n"
    "  }\n"
    "}";

TEST(FichierAudit, EcritOctetPourOctet) {
  Audit a;
  a.verdict = "ok";
  a.logiciels = {Correspondance{"A \"b\" \\ é", "same", {Cible{"natif", "x", ""}}, ""}};
  a.inventaire.gpus = {Carte{"G", "", std::nullopt, false}};
  a.inventaire.volumes = {{"C:", 4294967296ull}};
  a.inventaire.wifi = {std::string("\b\t\n\f\r\x01")};
  EXPECT_EQ(*ecrire_audit(a), AUDIT_VIDE);
}

TEST(FichierAudit, RelectureEgale) {
  for (const Audit& a : {audit_complet(), Audit{}}) {
    auto texte = *ecrire_audit(a);
    auto relu = lire_audit(texte);
    ASSERT_TRUE(relu.ok()) << relu.texte_erreur();
    EXPECT_EQ(*relu, a);
    EXPECT_EQ(*ecrire_audit(*relu), texte);
  }
}

TEST(FichierAudit, LecturesAcceptees) {
  struct Cas {
    const char* nom;
    std::string texte;
    std::string verdict;
  };
  std::vector<Cas> cas{
      {"objet vide", "{}", ""},
      {"tableau vide", "[]", ""},
      {"tableau d'un texte", "[\"ok\"]", "ok"},
      {"blancs autour", " \r\n\t{\"verdict\":\"warn\"}\n\n ", "warn"},
      {"ordre, clés en trop, clés absentes",
       R"({"logiciels":[],"x":{"a":[1,2.5e3,null,true]},"verdict":"zut","y":"\u00e9"})", "zut"},
      {"cible en tableau",
       R"({"logiciels":[{"windows":"W","cibles":[["natif","vlc","VLC"]]}]})", ""},
      {"inventaire vide", R"({"inventaire":{}})", ""},
      {"inventaire en tableau", R"({"inventaire":["Dell"]})", ""},
      {"carte en tableau", R"({"inventaire":{"gpus":[["N","V",null,false],["M","W"]]}})", ""},
      {"optionnels nuls", R"({"inventaire":{"secure_boot":null,"bitlocker":true}})", ""},
      {"entier maximal", R"({"inventaire":{"ram":18446744073709551615,"volumes":[["C:",0]]}})", ""},
  };
  for (const auto& c : cas) {
    auto r = lire_audit(c.texte);
    ASSERT_TRUE(r.ok()) << c.nom << " : " << r.texte_erreur();
    EXPECT_EQ(r->verdict, c.verdict) << c.nom;
  }
  auto r = lire_audit(R"({"logiciels":[{"windows":"W","cibles":[["natif","vlc","VLC"]]}]})");
  EXPECT_EQ(r->logiciels[0].cibles[0], (Cible{"natif", "vlc", "VLC"}));
  auto inv = lire_audit(R"({"inventaire":{}})")->inventaire;
  EXPECT_EQ(inv, Inventaire{});
  EXPECT_EQ(inv.firmware, "");
  EXPECT_FALSE(inv.secure_boot.has_value());
  auto cartes = lire_audit(R"({"inventaire":{"gpus":[["N","V",null,false],["M","W"]]}})")->inventaire.gpus;
  EXPECT_EQ(cartes[0], (Carte{"N", "V", std::nullopt, false}));
  EXPECT_EQ(cartes[1], (Carte{"M", "W", std::nullopt, false}));
  EXPECT_EQ(lire_audit(R"({"inventaire":{"ram":18446744073709551615}})")->inventaire.ram, 18446744073709551615ull);
  auto opt = lire_audit(R"({"inventaire":{"secure_boot":null,"bitlocker":true}})")->inventaire;
  EXPECT_FALSE(opt.secure_boot.has_value());
  EXPECT_EQ(opt.bitlocker, true);
}

TEST(FichierAudit, LecturesRefusees) {
  struct Cas {
    const char* nom;
    std::string texte;
  };
  std::vector<Cas> cas{
      {"vide", ""},
      {"blancs seuls", "  \n"},
      {"pas du JSON", "verdict"},
      {"verdict répété égal", R"({"verdict":"ok","verdict":"ok"})"},
      {"clé répétée dans l'inventaire", R"({"inventaire":{"ram":1,"ram":1}})"},
      {"verdict nul", R"({"verdict":null})"},
      {"constats nuls", R"({"constats":null})"},
      {"logiciels en objet", R"({"logiciels":{}})"},
      {"audit en texte", R"("ok")"},
      {"audit nul", "null"},
      {"trop d'éléments", R"(["ok",[],[],[],{},1])"},
      {"cible de quatre textes", R"({"logiciels":[{"cibles":[["a","b","c","d"]]}]})"},
      {"deuxième valeur", "{} {}"},
      {"texte après", "{}x"},
      {"marque d'ordre d'octets", "\xEF\xBB\xBF{}"},
      {"volume à trois éléments", R"({"inventaire":{"volumes":[["C:",1,2]]}})"},
      {"volume en objet", R"({"inventaire":{"volumes":[{"a":"C:","b":1}]}})"},
      {"volume incomplet", R"({"inventaire":{"volumes":[["C:"]]}})"},
      {"portable nul", R"({"inventaire":{"portable":null}})"},
      {"coeurs négatif", R"({"inventaire":{"coeurs":-1}})"},
      {"ram à virgule", R"({"inventaire":{"ram":8.5}})"},
      {"ram avec exposant", R"({"inventaire":{"ram":1e3}})"},
      {"ram en texte", R"({"inventaire":{"ram":"8"}})"},
      {"ram trop grande", R"({"inventaire":{"ram":18446744073709551616}})"},
      {"pci booléen", R"({"inventaire":{"gpus":[{"pci":true}]}})"},
      {"gpus nul", R"({"inventaire":{"gpus":null}})"},
      {"wifi avec un nombre", R"({"inventaire":{"wifi":[1]}})"},
      {"inventaire nul", R"({"inventaire":null})"},
      {"clé inconnue mal formée", R"({"x":[1,}})"},
      {"UTF-8 invalide", "{\"verdict\":\"\xC3\"}"},
      {"caractère de contrôle brut", "{\"verdict\":\"a\nb\"}"},
  };
  for (const auto& c : cas) EXPECT_FALSE(lire_audit(c.texte).ok()) << c.nom;
}

}  // namespace

// Outside input: a file of empty findings, each taking tens of times its text, is refused before it fills
// the memory; a real file of the same size is read whole.
TEST(FichierAudit, ConstatsMinusculesRefuses) {
  const kvt_test::CasEntrees cas[] = {
      {"constats", [](std::size_t n) {
         return fmt::format("\n    {{\"id\": \"os.eol\", \"gravite\": \"info\", \"titre\": \"Constat {}\", "
                            "\"detail\": \"\", \"action\": \"\", \"sujet\": \"\"}},", n);
       }, true},
      {"constats vides", [](std::size_t) { return std::string("{},"); }, false},
  };
  for (const auto& c : cas) {
    const auto [texte, n] = kvt_test::entrees_repetees("{\"verdict\": \"ok\", \"constats\": [", c.entree, "{}]}", 2u << 20);
    const auto r = lire_audit(texte);
    ASSERT_EQ(r.ok(), c.lu) << c.nom;
    if (r) {
      EXPECT_EQ(r->constats.size(), n + 1) << c.nom;
    }
  }
}
