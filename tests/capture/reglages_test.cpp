#include <gtest/gtest.h>

#include <map>

#include "audit/audit.h"
#include "audit/sondes.h"
#include "capture/capture.h"
#include "capture/destination_dossier.h"
#include "commun/chemins.h"
#include "commun/json.h"
#include "commun/machine.h"
#include "elements/controle.h"
#include "logiciels/inventaire_logiciels.h"
#include "plateforme/registre.h"
#include "plateforme/registre_brut.h"
#include "reglages/comptes.h"
#include "reglages/reglages.h"
#include "secret/scelle.h"
#include "support/registre_tables.h"
#include "support/support.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::lire_fichier;
using kvt_test::VariableTemporaire;

namespace {

struct EnvReglages {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  DossierTemporaire temp;
  DossierTemporaire travail;  // the capture's temporary folder
  DossierTemporaire profil;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::DossierTemporaireSysteme var_temp{temp.chemin};
  EnvReglages() { fs::create_directories(sorties / "powershell"); }
};

std::vector<std::string> rels(const ReglagesCaptures& r) {
  std::vector<std::string> v;
  for (const auto& f : r.fichiers) v.push_back(f.rel);
  return v;
}

}  // namespace

TEST(Reglages, JsonEntreMarqueurs) {
  struct Cas {
    std::string sortie;
    std::optional<std::string> attendu;
  };
  const std::vector<Cas> cas{
      {"<<<J\r\n[{\"nom\":\"HP\"}]\r\nJ>>>\r\n", "[{\"nom\":\"HP\"}]"},
      {"avertissement\n<<<J []J>>> suite J>>>", "[]"},
      {"pas de marqueur", std::nullopt},
      {"<<<J [1]", std::nullopt},
      {"J>>> <<<J [1]", std::nullopt},  // the first end marker comes before the start
      {"<<<J>>>", std::nullopt},        // the end marker overlaps the start one
      {"<<<JJ>>>", ""},
  };
  for (const auto& c : cas) EXPECT_EQ(json_entre_marqueurs(c.sortie), c.attendu) << c.sortie;
}

TEST(Reglages, Identifiants) {
  EnvReglages env;
  for (const char* id : {"fichiers.documents", "reglages.Fond", "reglages.fond ", "", "reglages"}) {
    auto r = capturer_reglages(id, env.travail.chemin, env.profil.chemin, true, "ABCD-EFGH");
    ASSERT_TRUE(r.ok()) << id;
    EXPECT_TRUE(r->fichiers.empty()) << id;
  }
  EXPECT_TRUE(env.faux.appels().empty());
}

TEST(Reglages, Imprimantes) {
  struct Cas {
    const char* nom;
    std::optional<std::string> sortie;  // absent: the script prints nothing
    std::string fichier;
    std::size_t remarques;
  };
  const std::vector<Cas> cas{
      {"marqueurs sur leurs lignes", "Bruit\r\n<<<J\r\n[{\"nom\":\"HP\",\"ip\":\"192.0.2.5\",\"defaut\":true}]\r\nJ>>>\r\n",
       "[{\"nom\":\"HP\",\"ip\":\"192.0.2.5\",\"defaut\":true}]", 0},
      {"PowerShell muet", std::nullopt, "[]", 0},
      {"JSON illisible", "<<<J\r\n[{\"nom\":\"HP\",\r\nJ>>>", "[]", 1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EnvReglages env;
    if (c.sortie) ecrire_fichier(env.sorties / "powershell/Get-Printer.sortie", *c.sortie);
    auto r = capturer_reglages("reglages.imprimantes", env.travail.chemin, env.profil.chemin, false, std::nullopt);
    ASSERT_TRUE(r.ok()) << r.texte_erreur();
    EXPECT_EQ(rels(*r), std::vector<std::string>{"reglages/imprimantes.json"});
    EXPECT_EQ(r->fichiers[0].chemin, env.travail / "imprimantes.json");
    EXPECT_EQ(lire_fichier(env.travail / "imprimantes.json"), c.fichier);
    ASSERT_EQ(r->remarques.size(), c.remarques);
    if (c.remarques) {
      EXPECT_TRUE(r->remarques[0].starts_with("liste des imprimantes illisible (")) << r->remarques[0];
    }
    const std::string scripts = lire_fichier(env.sorties / "powershell_scripts.log");
    EXPECT_NE(scripts.find(script_imprimantes()), std::string::npos);
  }
  EXPECT_EQ(script_imprimantes().substr(0, 6), "\n$def ");
  EXPECT_FALSE(script_imprimantes().ends_with("\n"));
  EXPECT_NE(script_imprimantes().find("(Get-CimInstance Win32_Printer -Filter \"Default=TRUE\").Name\n$l = @("),
            std::string::npos);
}

TEST(Reglages, FondEcran) {
  struct Cas {
    const char* nom;
    bool profil_courant;
    std::optional<std::string> valeur;  // WallPaper, relative to the profile
    bool transcode;
    std::vector<std::string> attendus;
    std::string chemin;  // relative to the profile, or "travail" for the copy
    int lectures_registre;
  };
  const std::vector<Cas> cas{
      {"fichier du registre en PNG", true, "Images/Vacances.PNG", true, {"reglages/fond/fond_ecran.PNG"},
       "Images/Vacances.PNG", 1},
      {"fichier du registre sans extension", true, "Images/fond", true, {"reglages/fond/fond_ecran.jpg"},
       "Images/fond", 1},
      {"fichier du registre absent", true, "Images/absent.bmp", true, {"reglages/fond/fond_ecran.jpg"}, "travail", 1},
      {"le registre nomme un dossier", true, "Images", true, {"reglages/fond/fond_ecran.jpg"}, "travail", 1},
      {"autre profil", false, "Images/Vacances.PNG", true, {"reglages/fond/fond_ecran.jpg"}, "travail", 0},
      {"aucun fond", false, std::nullopt, false, {}, "", 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EnvReglages env;
    ecrire_fichier(env.profil / "Images/Vacances.PNG", "png");
    ecrire_fichier(env.profil / "Images/fond", "sans extension");
    if (c.transcode)
      ecrire_fichier(env.profil / "AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper", "transcodé");
    int lectures = 0;
    auto garde = fixer_fournisseur_registre(FournisseurRegistre{
        [](std::string_view, VueRegistre) -> Resultat<std::vector<std::string>> { return Erreur{"non"}; },
        [&](std::string_view cle, std::string_view nom, VueRegistre) -> Resultat<std::string> {
          ++lectures;
          EXPECT_EQ(cle, "HKCU\\Control Panel\\Desktop");
          EXPECT_EQ(nom, "WallPaper");
          if (!c.valeur) return Erreur{"absent"};
          return (env.profil / *c.valeur).string();
        }});
    auto r = capturer_reglages("reglages.fond", env.travail.chemin, env.profil.chemin, c.profil_courant, std::nullopt);
    ASSERT_TRUE(r.ok()) << r.texte_erreur();
    EXPECT_EQ(rels(*r), c.attendus);
    EXPECT_EQ(lectures, c.lectures_registre);
    if (c.chemin == "travail") {
      EXPECT_EQ(r->fichiers[0].chemin, env.travail / "fond_ecran.jpg");
      EXPECT_EQ(lire_fichier(r->fichiers[0].chemin), "transcodé");
    } else if (!c.chemin.empty()) {
      EXPECT_EQ(r->fichiers[0].chemin, env.profil / c.chemin);
    }
  }
}

TEST(Reglages, WifiScelle) {
  EnvReglages env;
  auto sans_code = capturer_reglages("reglages.wifi", env.travail.chemin, env.profil.chemin, false, std::nullopt);
  ASSERT_FALSE(sans_code.ok());
  EXPECT_EQ(sans_code.texte_erreur(), "code de protection requis pour les mots de passe Wi-Fi");
  EXPECT_TRUE(env.faux.appels().empty());

  const std::map<std::string, std::string> profils{
      {"Wi-Fi-Maison.xml", "<WLANProfile><keyMaterial>cle-maison</keyMaterial></WLANProfile>"},
      {"Wi-Fi-Atelier.xml", "<WLANProfile><keyMaterial>cle-atelier</keyMaterial></WLANProfile>"},
      {"Wi-Fi-Café.xml", "<WLANProfile><keyMaterial>cle-cafe</keyMaterial></WLANProfile>"},
  };
  for (const auto& [nom, xml] : profils) ecrire_fichier(env.sorties / ("wifi/" + nom), xml);
  auto r = capturer_reglages("reglages.wifi", env.travail.chemin, env.profil.chemin, false, "ABCD-EFGH");
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  ASSERT_EQ(r->fichiers.size(), 3u);
  for (const auto& f : r->fichiers) {
    ASSERT_TRUE(f.rel.starts_with("secrets/wifi/") && f.rel.ends_with(".xml.chiffre")) << f.rel;
    const std::string nom = f.rel.substr(13, f.rel.size() - 13 - 8);
    EXPECT_EQ(f.chemin, env.travail / ("wifi_chiffre/" + nom + ".chiffre"));
    const std::string scelle = lire_fichier(f.chemin);
    auto clair = ouvrir_scelle("ABCD-EFGH", std::span(reinterpret_cast<const unsigned char*>(scelle.data()), scelle.size()));
    ASSERT_TRUE(clair.ok());
    EXPECT_EQ(std::string(clair->begin(), clair->end()), profils.at(nom));
  }
  // No key in clear is left on disk.
  for (auto& e : fs::recursive_directory_iterator(env.travail.chemin))
    EXPECT_FALSE(e.path().string().ends_with(".xml")) << e.path();
  const auto appels = env.faux.appels();
  ASSERT_EQ(appels.size(), 1u);
  EXPECT_EQ(appels[0], "netsh|wlan|export|profile|folder=" + (env.travail / "wifi").string() + "|key=clear");
}

TEST(Reglages, ValeurRegistreUtf16) {
  struct Cas {
    std::vector<unsigned char> octets;
    std::string attendu;
  };
  std::vector<unsigned char> impair = kvt_test::octets_utf16(u"abc");
  impair.push_back('d');
  const std::vector<Cas> cas{
      {kvt_test::octets_utf16(u"marie@example.org\0\0"), "marie@example.org"},
      {kvt_test::octets_utf16(u"  Compte é 😀 \t"), "Compte é 😀"},
      {impair, "abc"},
      {kvt_test::octets_utf16(u"a\xD800z"), "a\xEF\xBF\xBDz"},
      {kvt_test::octets_utf16(u"\xDC00"), "\xEF\xBF\xBD"},
      {{}, ""},
  };
  for (const auto& c : cas) {
    auto garde = fixer_lecteur_valeur_brute(
        [&](std::string_view, std::string_view) -> Resultat<std::vector<unsigned char>> { return c.octets; });
    EXPECT_EQ(lire_valeur_registre("HKCU\\x", "v"), c.attendu);
  }
  auto garde = fixer_lecteur_valeur_brute(
      [](std::string_view, std::string_view) -> Resultat<std::vector<unsigned char>> { return Erreur{"non"}; });
  EXPECT_EQ(lire_valeur_registre("HKCU\\x", "v"), "");
}

TEST(Reglages, ComptesOutlook) {
  const std::string p16 = "HKCU\\Software\\Microsoft\\Office\\16.0\\Outlook\\Profiles";
  const std::string p15 = "HKCU\\Software\\Microsoft\\Office\\15.0\\Outlook\\Profiles";
  const std::string g = "\\9375CFF0413111d3B88A00104B2A6676";
  std::map<std::string, std::vector<std::string>> cles{
      {p16, {"Outlook", "Travail", "Vide"}},
      {p16 + "\\Outlook" + g, {"00000001", "00000002", "00000003", "00000004"}},
      {p16 + "\\Travail" + g, {"00000001"}},
      {p15, {"Outlook"}},
      {p15 + "\\Outlook" + g, {"00000001", "00000009"}},
  };
  std::map<std::string, std::u16string> valeurs{
      {p16 + "\\Outlook" + g + "\\00000001|Account Name", u"marie@example.org"},
      {p16 + "\\Outlook" + g + "\\00000001|IMAP Server", u"imap.example.org"},
      {p16 + "\\Outlook" + g + "\\00000002|Account Name", u"Boutique"},
      {p16 + "\\Outlook" + g + "\\00000002|Email", u"boutique@example.org"},
      {p16 + "\\Outlook" + g + "\\00000002|POP3 Server", u"pop.example.org\0"},
      {p16 + "\\Outlook" + g + "\\00000003|Email", u"sans-nom@example.org"},
      {p16 + "\\Outlook" + g + "\\00000004|Account Name", u"Exchange"},
      {p16 + "\\Travail" + g + "\\00000001|Account Name", u"jean@societe.example"},
      {p15 + "\\Outlook" + g + "\\00000001|Account Name", u"marie@example.org"},
      {p15 + "\\Outlook" + g + "\\00000009|Account Name", u"ancien@example.org"},
      {p15 + "\\Outlook" + g + "\\00000009|POP3 Server", u"pop.ancien.example"},
  };
  auto registre = kvt_test::registre_en_tables(cles, valeurs);
  const std::vector<Compte> attendus{
      {"Outlook", "marie@example.org", "marie@example.org", "IMAP", "imap.example.org"},
      {"Outlook", "Boutique", "boutique@example.org", "POP", "pop.example.org"},
      {"Outlook", "Exchange", "", "Exchange / Microsoft 365", ""},
      {"Travail", "jean@societe.example", "jean@societe.example", "Exchange / Microsoft 365", ""},
      {"Outlook", "ancien@example.org", "ancien@example.org", "POP", "pop.ancien.example"},
  };
  EXPECT_EQ(comptes_outlook(), attendus);

  EnvReglages env;
  auto r = capturer_reglages("courriel.comptes", env.travail.chemin, env.profil.chemin, false, std::nullopt);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(rels(*r), std::vector<std::string>{"reglages/comptes-courriel.json"});
  const std::string texte = lire_fichier(env.travail / "comptes-courriel.json");
  EXPECT_TRUE(texte.starts_with("[\n  {\n    \"profil\": \"Outlook\",\n    \"nom\": \"marie@example.org\",\n"
                                "    \"courriel\": \"marie@example.org\",\n    \"genre\": \"IMAP\",\n"
                                "    \"serveur\": \"imap.example.org\"\n  },"))
      << texte;
  auto relu = lire_json<std::vector<Compte>>(texte);
  ASSERT_TRUE(relu.ok());
  EXPECT_EQ(*relu, attendus);
}

TEST(Reglages, SansOutlook) {
  EnvReglages env;
  auto r = capturer_reglages("courriel.comptes", env.travail.chemin, env.profil.chemin, false, std::nullopt);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(lire_fichier(env.travail / "comptes-courriel.json"), "[]");
}

TEST(Reglages, DansLaCapture) {
  EnvReglages env;
  DossierTemporaire migration;
  ecrire_fichier(env.sorties / "wifi/Wi-Fi-Maison.xml", "<WLANProfile>cle</WLANProfile>");
  ecrire_fichier(env.sorties / "powershell/Get-Printer.sortie", "<<<J\r\n[]\r\nJ>>>\r\n");
  ecrire_fichier(env.profil / "Wifi/note.txt", "n");
  Element wifi = nouvel_element("reglages.wifi", std::string(cat_reglages), "Réseaux Wi-Fi");
  wifi.reglage = true;
  wifi.registre = {"HKCU\\Software\\Wifi"};
  wifi.sources = {{env.profil / "Wifi", "wifi"}};
  Element imprimantes = nouvel_element("reglages.imprimantes", std::string(cat_reglages), "Imprimantes");
  imprimantes.reglage = true;
  struct Cas {
    std::optional<std::string> code;
    std::vector<std::string> journal;
    std::vector<std::string> controle;
  };
  const std::vector<Cas> cas{
      {std::nullopt,
       {"Réseaux Wi-Fi : code de protection requis pour les mots de passe Wi-Fi"},
       {"reglages/imprimantes.json", rel_export_registre("HKCU\\Software\\Wifi"), "wifi/note.txt"}},
      {"ABCD-EFGH",
       {},
       {"reglages/imprimantes.json", rel_export_registre("HKCU\\Software\\Wifi"), "secrets/wifi/Wi-Fi-Maison.xml.chiffre",
        "wifi/note.txt"}},
  };
  for (const auto& c : cas) {
    Progression p;
    OptionsCapture o;
    o.code_protection = c.code;
    auto bilan = executer_capture({wifi, imprimantes}, std::make_unique<DestinationDossier>(migration.chemin), p,
                                  env.profil.chemin, false, o);
    ASSERT_TRUE(bilan.ok()) << bilan.texte_erreur();
    EXPECT_EQ(p.journal.lire(), c.journal);
    std::vector<std::string> cles;
    const auto controle = lire_controle(migration.chemin);
    ASSERT_TRUE(controle);
    for (const auto& [rel, empreinte] : *controle) cles.push_back(rel);
    auto attendues = c.controle;
    std::sort(attendues.begin(), attendues.end());
    EXPECT_EQ(cles, attendues);
    EXPECT_EQ(lire_fichier(migration / "reglages/imprimantes.json"), "[]");
    for (auto& e : fs::directory_iterator(env.temp.chemin))
      EXPECT_FALSE(e.path().filename().string().starts_with("kvt_mig_")) << e.path();
  }
}

TEST(Reglages, InventaireDesLogiciels) {
  EnvReglages env;
  ecrire_fichier(env.sorties / "winget_version.txt", "v1.9.25200\n");
  ecrire_fichier(env.sorties / "winget_list.txt",
                 "Nom                Id                Version   Source\n"
                 "------------------------------------------------------\n"
                 "Mozilla Firefox    Mozilla.Firefox   128.0     winget\n");
  ecrire_fichier(env.sorties / "powershell/Uninstall.sortie",
                 "<<<J\r\n[{\"nom\":\"Mozilla Firefox (x64 fr)\",\"version\":\"128.0\",\"editeur\":\"Mozilla\"},"
                 "{\"nom\":\"Logiciel Comptable\",\"version\":\"5\",\"editeur\":\"Compta\"}]\r\nJ>>>\r\n");
  auto r = capturer_reglages("reglages.logiciels", env.travail.chemin, env.profil.chemin, false, std::nullopt);
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_EQ(rels(*r), (std::vector<std::string>{"reglages/logiciels.json", "reglages/profil-vendrix.json"}));
  EXPECT_EQ(r->fichiers[0].chemin, env.travail / "logiciels.json");
  EXPECT_EQ(r->fichiers[1].chemin, env.travail / "profil.json");
  const std::string texte = lire_fichier(env.travail / "logiciels.json");
  EXPECT_TRUE(texte.starts_with("{\n  \"winget\": [\n")) << texte;
  const InventaireLogiciels inventaire = analyser_logiciels(texte);
  ASSERT_EQ(inventaire.winget.size(), 1u);
  EXPECT_EQ(inventaire.winget[0].id, "Mozilla.Firefox");
  EXPECT_EQ(inventaire.registre.size(), 2u);
  ASSERT_EQ(inventaire.manuels.size(), 1u);
  EXPECT_EQ(inventaire.manuels[0].nom, "Logiciel Comptable");
  auto profil = lire_json<nlohmann::ordered_json>(lire_fichier(env.travail / "profil.json"));
  ASSERT_TRUE(profil.ok());
  const std::string nom = (*profil)["name"].get<std::string>();
  EXPECT_TRUE(nom.starts_with("Migration " + nom_machine() + " 20")) << nom;
  ASSERT_EQ((*profil)["packages"].size(), 1u);
  EXPECT_EQ((*profil)["packages"][0]["id"], "Mozilla.Firefox");
}

TEST(Reglages, AuditLinux) {
  EnvReglages env;
  auto r = capturer_reglages("reglages.auditlinux", env.travail.chemin, env.profil.chemin, false, std::nullopt);
  ASSERT_TRUE(r.ok()) << r.texte_erreur();
  EXPECT_EQ(rels(*r), (std::vector<std::string>{"reglages/audit-linux.json", "Passage a Linux - audit.html",
                                                 "reglages/audit-sondes.json"}));
  auto audit = lire_audit(lire_fichier(env.travail / "audit-linux.json"));
  ASSERT_TRUE(audit.ok()) << audit.texte_erreur();
  EXPECT_FALSE(audit->verdict.empty());
  EXPECT_NE(lire_fichier(env.travail / "audit-linux.html").find("Passage à Linux — audit"), std::string::npos);
  auto sondes = lire_json<std::map<std::string, std::string>>(lire_fichier(env.travail / "sondes.json"));
  ASSERT_TRUE(sondes.ok());
  EXPECT_EQ(sondes->size(), noms_sondes().size());
  EXPECT_NE(sondes->at("wifi").find("Maison"), std::string::npos);
}
