// The settings files that a capture writes into a migration folder, read back by the restores of both systems:
// each file name and each key of the writer is the one its readers look for.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/destination_dossier.h"
#include "elements/element.h"
#include "elements/manifeste.h"
#include "logiciels/inventaire_logiciels.h"
#include "paquets_linux/plan.h"
#include "plateforme/registre.h"
#include "plateforme/registre_brut.h"
#include "reglages/comptes_courriel.h"
#include "restauration/vers_windows.h"
#include "support/registre_tables.h"
#include "support/support.h"
#include "vers_linux/vers_linux.h"

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::lire_fichier;

namespace {

const std::string code_croise = "ABCD-EFGH";

Element reglage(const char* id, std::string_view cat, const char* nom) {
  Element e = nouvel_element(id, std::string(cat), nom);
  e.reglage = true;
  return e;
}

const ElementFait* ligne(const BilanRestauration& b, const std::string& titre) {
  auto it = std::find_if(b.faits.begin(), b.faits.end(), [&](const ElementFait& f) { return f.titre == titre; });
  return it == b.faits.end() ? nullptr : &*it;
}

std::size_t appels_contenant(const std::vector<std::string>& appels, const std::string& texte) {
  return std::count_if(appels.begin(), appels.end(),
                       [&](const std::string& a) { return a.find(texte) != std::string::npos; });
}

// The old PC's settings as its tools and registry give them, captured into one migration folder.
struct Capture {
  kvt_test::FauxProgrammes faux;
  DossierTemporaire sorties, temp, profil, migration;
  kvt_test::VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  kvt_test::DossierTemporaireSysteme var_temp{temp.chemin};
  kvt_test::VariableTemporaire bureau{"XDG_CURRENT_DESKTOP", "GNOME"};
  Manifeste manifeste;

  Capture() {
    ecrire_fichier(sorties / "wifi/Wi-Fi-Maison.xml",
                   "<?xml version=\"1.0\"?><WLANProfile><name>Maison</name><SSIDConfig><SSID><name>Maison</name>"
                   "</SSID></SSIDConfig><connectionMode>auto</connectionMode><MSM><security><authEncryption>"
                   "<authentication>WPA2PSK</authentication></authEncryption><sharedKey>"
                   "<keyMaterial>cle-maison</keyMaterial></sharedKey></security></MSM></WLANProfile>");
    ecrire_fichier(sorties / "powershell/Get-Printer.sortie",
                   "<<<J\r\n[{\"nom\":\"Bureau\",\"type\":\"Local\",\"pilote\":\"HP LaserJet\","
                   "\"port\":\"IP_192.0.2.7\",\"ip\":\"192.0.2.7\",\"partage\":null,\"serveur\":null,\"defaut\":true}]"
                   "\r\nJ>>>\r\n");
    // The restore's script for a network printer says it added it.
    ecrire_fichier(sorties / "powershell/Add-PrinterPort.sortie", "OK\r\n");
    ecrire_fichier(sorties / "winget_version.txt", "v1.9.25200\n");
    ecrire_fichier(sorties / "winget_list.txt",
                   "Nom                Id                Version   Source\n"
                   "------------------------------------------------------\n"
                   "Mozilla Firefox    Mozilla.Firefox   128.0     winget\n");
    ecrire_fichier(sorties / "powershell/Uninstall.sortie",
                   "<<<J\r\n[{\"nom\":\"Mozilla Firefox (x64 fr)\",\"version\":\"128.0\",\"editeur\":\"Mozilla\"},"
                   "{\"nom\":\"Logiciel Comptable\",\"version\":\"5\",\"editeur\":\"Compta\"}]\r\nJ>>>\r\n");
    ecrire_fichier(profil / "AppData/Roaming/Microsoft/Windows/Themes/TranscodedWallpaper", "image du fond");

    const std::string profils = "HKCU\\Software\\Microsoft\\Office\\16.0\\Outlook\\Profiles";
    const std::string comptes = profils + "\\Outlook\\9375CFF0413111d3B88A00104B2A6676";
    const std::map<std::string, std::vector<std::string>> cles{{profils, {"Outlook"}}, {comptes, {"00000001"}}};
    const std::map<std::string, std::u16string> valeurs{{comptes + "\\00000001|Account Name", u"marie@example.org"},
                                                        {comptes + "\\00000001|IMAP Server", u"imap.example.org"}};
    auto registre = kvt_test::registre_en_tables(cles, valeurs);

    const std::vector<Element> elements{
        reglage("courriel.comptes", cat_courriel, "Comptes de courriel"),
        reglage("reglages.wifi", cat_reglages, "Réseaux Wi-Fi (avec mots de passe)"),
        reglage("reglages.imprimantes", cat_reglages, "Imprimantes"),
        reglage("reglages.fond", cat_reglages, "Fond d'écran"),
        reglage("reglages.logiciels", cat_reglages, "Logiciels installés"),
        reglage("reglages.auditlinux", cat_reglages, "Audit Linux"),
    };
    Progression p;
    OptionsCapture options;
    options.code_protection = code_croise;
    auto bilan = executer_capture(elements, std::make_unique<DestinationDossier>(migration.chemin), p, profil.chemin,
                                  false, options);
    EXPECT_TRUE(bilan.ok()) << bilan.texte_erreur();
    EXPECT_EQ(p.journal.lire(), std::vector<std::string>{});
    auto lu = lire_manifeste(migration.chemin);
    EXPECT_TRUE(lu.ok()) << lu.texte_erreur();
    if (lu) manifeste = std::move(*lu);
  }

  std::vector<std::string> ids() const {
    std::vector<std::string> r;
    for (const auto& e : manifeste.elements) r.push_back(e.id);
    return r;
  }
};

}  // namespace

TEST(ReglagesCroises, LusParLesRestaurationsDesDeuxSystemes) {
  Capture c;
  ASSERT_EQ(c.manifeste.elements.size(), 6u);

  DossierTemporaire maison, profil_windows;
  Progression sur_linux, sur_windows;
  fs::remove(c.faux.fichier_journal());
  auto linux = restaurer_vers_linux(c.migration.chemin, c.manifeste, c.ids(), maison.chemin, code_croise, sur_linux);
  ASSERT_TRUE(linux);
  const std::vector<std::string> appels_linux = c.faux.appels();
  fs::remove(c.faux.fichier_journal());
  auto windows = restaurer_vers_windows(c.migration.chemin, c.manifeste, c.ids(), profil_windows.chemin, false, code_croise,
                                        sur_windows);
  ASSERT_TRUE(windows);
  const std::vector<std::string> appels_windows = c.faux.appels();
  const std::string scripts_windows = lire_fichier(c.sorties / "powershell_scripts.log");

  const std::vector<Compte> comptes{{"Outlook", "marie@example.org", "marie@example.org", "IMAP", "imap.example.org"}};
  struct Cas {
    const char* quoi;
    std::function<bool()> lu;
  };
  const std::vector<Cas> cas{
      {"comptes de courriel, lecteur commun", [&] { return lire_comptes_courriel(c.migration.chemin) == comptes; }},
      {"comptes de courriel, Linux", [&] { return linux->comptes == comptes; }},
      {"comptes de courriel, Windows", [&] { return windows->comptes == comptes; }},
      {"Wi-Fi scellé, Linux : réseau et clé",
       [&] {
         return appels_contenant(appels_linux, "|ssid|Maison|") == 1 &&
                lire_fichier(c.sorties / "nmcli.cles").find("cle-maison") != std::string::npos;
       }},
      {"Wi-Fi scellé, Windows : profil ouvert et ajouté",
       [&] {
         return lire_fichier(c.sorties / "netsh_ajoutes/Wi-Fi-Maison.xml").find("<keyMaterial>cle-maison<") !=
                std::string::npos;
       }},
      {"imprimante, Linux : nom, adresse et défaut",
       [&] {
         return appels_contenant(appels_linux, "|ipp://192.0.2.7/ipp/print|-m|everywhere|-D|Bureau") == 1 &&
                appels_contenant(appels_linux, "lpoptions|-d|Bureau") == 1;
       }},
      {"imprimante, Windows : nom, pilote, port, adresse et défaut",
       [&] {
         return scripts_windows.find("Add-Printer -Name 'Bureau' -DriverName 'HP LaserJet' -PortName 'IP_192.0.2.7'") !=
                    std::string::npos &&
                scripts_windows.find("-PrinterHostAddress '192.0.2.7'") != std::string::npos &&
                scripts_windows.find("$_.Name -eq 'Bureau' }) | Invoke-CimMethod -MethodName SetDefaultPrinter") !=
                    std::string::npos;
       }},
      {"fond d'écran, Linux",
       [&] { return lire_fichier(maison / "Pictures/Fond d'écran (migration)/fond_ecran.jpg") == "image du fond"; }},
      {"fond d'écran, Windows",
       [&] {
         return lire_fichier(profil_windows / "Pictures/Fond d'écran (migration)/fond_ecran.jpg") == "image du fond";
       }},
      {"logiciels",
       [&] {
         const InventaireLogiciels l = lire_logiciels(c.migration.chemin);
         return l.winget.size() == 1 && l.winget[0].id == "Mozilla.Firefox" && l.manuels.size() == 1 &&
                l.manuels[0].nom == "Logiciel Comptable";
       }},
      {"audit, plan Linux",
       [&] {
         const auto plan = plan_linux(c.migration.chemin);
         return std::any_of(plan.begin(), plan.end(),
                            [](const Correspondance& p) { return p.windows == "Logiciel Comptable"; });
       }},
      {"page d'audit, Linux",
       [&] {
         const ElementFait* f = ligne(*linux, "Audit Linux");
         return f && f->detail.starts_with("rapport copié dans ");
       }},
  };
  for (const auto& k : cas) EXPECT_TRUE(k.lu()) << k.quoi;
  EXPECT_EQ(linux->journal, std::vector<std::string>{});
  EXPECT_EQ(windows->journal, std::vector<std::string>{});
  EXPECT_EQ(linux->abimes, std::vector<std::string>{});
  EXPECT_EQ(windows->abimes, std::vector<std::string>{});
}
