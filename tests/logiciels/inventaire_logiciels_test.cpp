#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "logiciels/inventaire_logiciels.h"
#include "support/support.h"

namespace {

struct AttenduInventaire {
  std::vector<Paquet> winget;
  std::vector<LogicielRegistre> registre;
  std::vector<LogicielRegistre> manuels;
};

void comparer_inventaire(const InventaireLogiciels& i, const AttenduInventaire& a, const std::string& cas) {
  EXPECT_TRUE(i.winget == a.winget) << cas;
  EXPECT_TRUE(i.registre == a.registre) << cas;
  EXPECT_TRUE(i.manuels == a.manuels) << cas;
}

const InventaireLogiciels exemple = {
    {{"Mozilla Firefox (x64 fr)", "Mozilla.Firefox", "128.0", "winget"}, {"Netflix", "9WZDNCRFJ3TJ", "6.99.5", "msstore"}},
    {{"Éditeur « spécial »", "1.0", "Moi \"et\" toi", false}, {"Realtek Audio Driver", "6.0", "Realtek", true}},
    {{"Éditeur « spécial »", "1.0", "Moi \"et\" toi", false}},
};

// The fake tools of an inventory of this PC, their outputs written under `sorties`.
struct FauxInventaire {
  kvt_test::FauxProgrammes faux;
  kvt_test::DossierTemporaire sorties;
  kvt_test::VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::VariableTemporaire local{"LOCALAPPDATA", std::nullopt};
};

}  // namespace

TEST(FichierLogiciels, EcritureEtRelecture) {
  auto texte = texte_logiciels(exemple);
  ASSERT_TRUE(texte.ok());
  EXPECT_EQ(*texte,
            "{\n"
            "  \"winget\": [\n"
            "    {\n"
            "      \"nom\": \"Mozilla Firefox (x64 fr)\",\n"
            "      \"id\": \"Mozilla.Firefox\",\n"
            "      \"version\": \"128.0\",\n"
            "      \"source\": \"winget\"\n"
            "    },\n"
            "    {\n"
            "      \"nom\": \"Netflix\",\n"
            "      \"id\": \"9WZDNCRFJ3TJ\",\n"
            "      \"version\": \"6.99.5\",\n"
            "      \"source\": \"msstore\"\n"
            "    }\n"
            "  ],\n"
            "  \"registre\": [\n"
            "    {\n"
            "      \"nom\": \"Éditeur « spécial »\",\n"
            "      \"version\": \"1.0\",\n"
            "      \"editeur\": \"Moi \\\"et\\\" toi\",\n"
            "      \"bruit\": false\n"
            "    },\n"
            "    {\n"
            "      \"nom\": \"Realtek Audio Driver\",\n"
            "      \"version\": \"6.0\",\n"
            "      \"editeur\": \"Realtek\",\n"
            "      \"bruit\": true\n"
            "    }\n"
            "  ],\n"
            "  \"manuels\": [\n"
            "    {\n"
            "      \"nom\": \"Éditeur « spécial »\",\n"
            "      \"version\": \"1.0\",\n"
            "      \"editeur\": \"Moi \\\"et\\\" toi\",\n"
            "      \"bruit\": false\n"
            "    }\n"
            "  ]\n"
            "}");

  kvt_test::DossierTemporaire d;
  kvt_test::ecrire_fichier(d / "reglages/logiciels.json", *texte);
  comparer_inventaire(lire_logiciels(d.chemin), {exemple.winget, exemple.registre, exemple.manuels}, "relecture");

  auto vide = texte_logiciels({});
  ASSERT_TRUE(vide.ok());
  EXPECT_EQ(*vide, "{\n  \"winget\": [],\n  \"registre\": [],\n  \"manuels\": []\n}");
}

TEST(FichierLogiciels, Lecture) {
  struct Cas {
    std::string nom;
    std::string texte;
    AttenduInventaire attendu;
  };
  const LogicielRegistre a{"A", "1", "E", true};
  const LogicielRegistre sans_nom{"", "2", "", false};
  const std::vector<Cas> cas = {
      {"ancienne forme", R"([{"nom":"A","version":"1","editeur":"E","bruit":true},{"nom":"","version":"2"}])",
       {{}, {a, sans_nom}, {a}}},
      {"ancienne forme, element illisible saute",
       R"([{"nom":"A","version":"1","editeur":"E","bruit":true}, 5, {"nom":"B","nom":"C"}, {"nom":null}, ["", "2"]])",
       {{}, {a, sans_nom}, {a}}},
      {"ancienne forme vide", "[]", {}},
      {"ancienne forme, texte apres", R"([{"nom":"A"}] [])", {}},
      {"registre seul", R"({"registre":[{"nom":"Seul"}]})", {{}, {{"Seul", "", "", false}}, {}}},
      {"winget objet", R"({"winget":{},"registre":[{"nom":"Seul"}]})", {}},
      {"bruit texte", R"({"manuels":[{"nom":"X","bruit":"oui"}],"registre":[{"nom":"Seul"}]})", {}},
      {"cle en trop", R"({"autre":1,"winget":[["Nom","Id"]]})", {{{"Nom", "Id", "", ""}}, {}, {}}},
      {"programme en tableau", R"({"registre":[["N","1","E",true]]})", {{}, {{"N", "1", "E", true}}, {}}},
      {"programme de cinq valeurs", R"({"registre":[["N","1","E",true,0]]})", {}},
      {"cle repetee", R"({"winget":[],"winget":[]})", {}},
      {"texte apres", R"({"registre":[{"nom":"Seul"}]} x)", {}},
      {"nombre", "3", {}},
      {"null", "null", {}},
      {"chaine", "\"x\"", {}},
      {"json invalide", "{\"registre\":[", {}},
      {"pas de l'UTF-8", "{\"registre\":[{\"nom\":\"\xE9\"}]}", {}},
      {"vide", "", {}},
  };
  for (const auto& c : cas) comparer_inventaire(analyser_logiciels(c.texte), c.attendu, c.nom);

  kvt_test::DossierTemporaire d;
  comparer_inventaire(lire_logiciels(d.chemin), {}, "fichier absent");
  std::filesystem::create_directories(d / "reglages/logiciels.json");
  comparer_inventaire(lire_logiciels(d.chemin), {}, "dossier a la place du fichier");
}

TEST(FichierLogiciels, ProfilVendrix) {
  std::vector<Paquet> winget = {
      {"Mozilla Firefox", "Mozilla.Firefox", "128.0", "winget"},
      {"Sept", "7zip.7zip", "23.01", "WinGet"},
      {"", "Sans.Nom", "1.0", ""},
      {"Netflix", "9WZDNCRFJ3TJ", "6.99.5", "msstore"},
  };
  auto texte = texte_profil_vendrix("Migration PC-ANCIEN 2026-12-13", winget);
  ASSERT_TRUE(texte.ok());
  EXPECT_EQ(*texte,
            "{\n"
            "  \"installers\": [],\n"
            "  \"name\": \"Migration PC-ANCIEN 2026-12-13\",\n"
            "  \"packages\": [\n"
            "    {\n"
            "      \"id\": \"Mozilla.Firefox\",\n"
            "      \"name\": \"Mozilla Firefox\",\n"
            "      \"source\": \"winget\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"7zip.7zip\",\n"
            "      \"name\": \"Sept\",\n"
            "      \"source\": \"winget\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"Sans.Nom\",\n"
            "      \"name\": \"Sans.Nom\",\n"
            "      \"source\": \"winget\"\n"
            "    }\n"
            "  ],\n"
            "  \"settings\": {}\n"
            "}");
  auto sans_paquet = texte_profil_vendrix("P", {{"Netflix", "9WZDNCRFJ3TJ", "6.99.5", "msstore"}});
  ASSERT_TRUE(sans_paquet.ok());
  EXPECT_EQ(*sans_paquet, "{\n  \"installers\": [],\n  \"name\": \"P\",\n  \"packages\": [],\n  \"settings\": {}\n}");
}

TEST(FichierLogiciels, InventaireDeCePc) {
  FauxInventaire env;
  const std::filesystem::path& sorties = env.sorties.chemin;
  kvt_test::ecrire_fichier(sorties / "powershell/Uninstall.sortie",
                           "<<<J\n[{\"nom\":\"Zoom\",\"version\":\"6.0\",\"editeur\":\"Zoom\"},"
                           "{\"nom\":\"VLC media player\",\"version\":\"3.0\",\"editeur\":\"VideoLAN\"},"
                           "{\"nom\":\"Realtek Audio Driver\",\"version\":\"6.0\",\"editeur\":\"Realtek\"}]\nJ>>>\n");
  const std::string table =
      "Nom             Id                    Version Source\n"
      "----------------------------------------------------\n"
      "Zoom Workplace  Zoom.Zoom             6.0.2   winget\n"
      "VLC             VideoLAN.VLC          3.0.20  winget\n";
  const std::vector<LogicielRegistre> registre = {{"Realtek Audio Driver", "6.0", "Realtek", true},
                                                  {"VLC media player", "3.0", "VideoLAN", false},
                                                  {"Zoom", "6.0", "Zoom", false}};

  // winget never becomes usable: no package, every registry program that is not noise goes by hand.
  int pauses = 0;
  auto sans_winget = inventorier_logiciels([&] { ++pauses; });
  EXPECT_EQ(pauses, 40);
  comparer_inventaire(sans_winget, {{}, registre, {registre[1], registre[2]}}, "sans winget");

  kvt_test::ecrire_fichier(sorties / "winget_version.txt", "v1.9.25200\n");
  kvt_test::ecrire_fichier(sorties / "winget_list.txt", table);
  auto avec_winget = inventorier_logiciels([&] { ++pauses; });
  EXPECT_EQ(pauses, 40);
  comparer_inventaire(
      avec_winget,
      {{{"Zoom Workplace", "Zoom.Zoom", "6.0.2", "winget"}, {"VLC", "VideoLAN.VLC", "3.0.20", "winget"}},
       registre,
       {registre[1]}},
      "avec winget");
}

// A package whose id winget cut to fit its table ("…") cannot be reinstalled by that id: it is not among the
// winget packages, and its program goes to the ones to reinstall by hand.
TEST(FichierLogiciels, IdCoupeParWinget) {
  FauxInventaire env;
  const std::filesystem::path& sorties = env.sorties.chemin;
  kvt_test::ecrire_fichier(sorties / "powershell/Uninstall.sortie",
                           "<<<J\n[{\"nom\":\"OpenBB Terminal\",\"version\":\"3.2.4\",\"editeur\":\"OpenBB\"},"
                           "{\"nom\":\"Zoom\",\"version\":\"6.0\",\"editeur\":\"Zoom\"}]\nJ>>>\n");
  kvt_test::ecrire_fichier(sorties / "winget_version.txt", "v1.9.25200\n");
  kvt_test::ecrire_fichier(sorties / "winget_list.txt",
                           "Nom              ID                          Version Source\r\n"
                           "-----------------------------------------------------------\r\n"
                           "OpenBB Terminal  OpenBB-finance.OpenBBTerm…  3.2.4   winget\r\n"
                           "Zoom Workplace   Zoom.Zoom                   6.0.2   winget\r\n");
  const std::vector<LogicielRegistre> registre = {{"OpenBB Terminal", "3.2.4", "OpenBB", false},
                                                  {"Zoom", "6.0", "Zoom", false}};
  comparer_inventaire(inventorier_logiciels([] {}),
                      {{{"Zoom Workplace", "Zoom.Zoom", "6.0.2", "winget"}}, registre, {registre[0]}}, "id coupé");
}

// Outside input: a file of tiny records, each taking tens of times its text, gives the empty inventory
// before it fills the memory, in either layout; a real file of the same size is read whole.
TEST(FichierLogiciels, EnregistrementsMinusculesRefuses) {
  struct Cas {
    const char* nom;
    const char* debut;
    std::string (*entree)(std::size_t n);
    const char* fin;
    bool lu;
  };
  const Cas cas[] = {
      {"paquets winget", "{\"winget\": [",
       [](std::size_t n) {
         return fmt::format("\n  {{\"nom\": \"Programme {}\", \"id\": \"Editeur.Programme{}\", \"version\": "
                            "\"1.2.3\", \"source\": \"winget\"}},", n, n);
       },
       "{}]}", true},
      {"paquets vides", "{\"winget\": [", [](std::size_t) { return std::string("{},"); }, "{}]}", false},
      {"ancienne forme", "[",
       [](std::size_t n) { return fmt::format("{{\"nom\":\"Programme {}\",\"version\":\"1.0\",\"editeur\":\"E\"}},", n); },
       "{}]", true},
      {"ancienne forme, programmes vides", "[", [](std::size_t) { return std::string("{},"); }, "{}]", false},
  };
  for (const auto& c : cas) {
    const auto [texte, n] = kvt_test::entrees_repetees(c.debut, c.entree, c.fin, 2u << 20);
    const auto i = analyser_logiciels(texte);
    EXPECT_EQ(i.winget.size() + i.registre.size(), c.lu ? n + 1 : 0) << c.nom;
  }
}
