#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "commun/progression.h"
#include "plateforme/arret_programme.h"
#include "secret/scelle.h"
#include "support/support.h"
#include "vers_linux/wifi_linux.h"

namespace {

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::lire_fichier;
using kvt_test::VariableTemporaire;

// A Windows WLAN profile as netsh exports it; empty parts are left out.
std::string profil(const std::string& nom, const std::string& authentification, const std::string& cle,
                   const std::string& mode = "auto") {
  std::string x = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n"
                  "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\r\n";
  if (!nom.empty())
    x += fmt::format("\t<name>{0}</name>\r\n\t<SSIDConfig>\r\n\t\t<SSID>\r\n\t\t\t<hex>4D</hex>\r\n"
                     "\t\t\t<name>{0}</name>\r\n\t\t</SSID>\r\n\t</SSIDConfig>\r\n",
                     nom);
  x += "\t<connectionType>ESS</connectionType>\r\n";
  if (!mode.empty()) x += fmt::format("\t<connectionMode>{}</connectionMode>\r\n", mode);
  x += fmt::format("\t<MSM><security><authEncryption><authentication>{}</authentication>"
                   "<encryption>AES</encryption><useOneX>false</useOneX></authEncryption>\r\n",
                   authentification);
  if (!cle.empty())
    x += fmt::format("\t<sharedKey><keyType>passPhrase</keyType><protected>false</protected>"
                     "<keyMaterial>{}</keyMaterial></sharedKey>\r\n",
                     cle);
  x += "\t</security></MSM>\r\n</WLANProfile>\r\n";
  return x;
}

// Fakes first on PATH, their canned answers in a folder of the test, work files in a private TMPDIR.
struct BancWifiLinux {
  FauxProgrammes faux;
  DossierTemporaire sorties, temp, wifi;
  VariableTemporaire var_sorties{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  VariableTemporaire var_temp{"TMPDIR", temp.chemin.string()};
  Progression progression;
  std::vector<std::string> a_faire;

  std::string restaurer(const std::optional<std::string>& code = std::nullopt) {
    return restaurer_wifi_linux(wifi.chemin, code, progression, a_faire);
  }
  // The calls other than the listing of connections; the key file's path reads "<fichier>".
  std::vector<std::string> appels() const {
    std::vector<std::string> r;
    for (auto l : faux.appels()) {
      if (l == "nmcli|-t|-f|NAME|connection|show") continue;
      if (auto p = l.find("|passwd-file|"); p != std::string::npos) l = l.substr(0, p) + "|passwd-file|<fichier>";
      r.push_back(l);
    }
    return r;
  }
  std::vector<std::string> journal() const { return progression.journal.lire(); }
  bool temp_vide() const { return fs::is_empty(temp.chemin); }
};

const std::string ajout = "nmcli|connection|add|type|wifi|con-name|";

// A nmcli in `dossier` that runs the shell lines `activation` (ending their case with ";;") when asked to
// bring a connection up, and is the fake nmcli for all else.
void nmcli_qui_active(const fs::path& dossier, const std::string& activation) {
  ecrire_fichier(dossier / "nmcli", "#!/bin/sh\n"
                                    "case \" $* \" in *\" connection up \"*)\n" +
                                        activation + "esac\n"
                                    "exec " + kvt_test::citer_shell((fs::path(KVT_DOSSIER_FAUX) / "nmcli").string()) +
                                    " \"$@\"\n");
  fs::permissions(dossier / "nmcli", fs::perms::owner_all);
}
const std::string activation = "nmcli|-w|60|connection|up|id|";
// A network with a key is added under this name until nmcli has taken its key, then renamed.
std::string provisoire(const std::string& nom) { return nom + " (migration inachevée)"; }
const std::string avec_psk = "|wifi-sec.key-mgmt|wpa-psk";
std::string renommage(const std::string& nom) {
  return "nmcli|connection|modify|id|" + provisoire(nom) + "|connection.id|" + nom;
}

// The key file given to nmcli is overwritten with zeros before it goes: its bytes are not left on the disk.
TEST(WifiLinux, FichierDeCleEffaceParDesZeros) {
  BancWifiLinux banc;
  ecrire_fichier(banc.wifi / "Wi-Fi-Maison.xml", profil("Maison", "WPA2PSK", "cle-maison-1"));
  ecrire_fichier(banc.sorties / "nmcli.lier", "");
  EXPECT_EQ(banc.restaurer(), "1 réseau(x) : Maison");
  const std::string reste = lire_fichier(banc.sorties / "nmcli.cle_liee");
  EXPECT_EQ(reste, std::string(std::string("802-11-wireless-security.psk:cle-maison-1\n").size(), '\0'));
  EXPECT_TRUE(banc.temp_vide());
}

// The program ended while nmcli brings a network up (the window's "Arrêter et quitter" closes it after a
// short wait, a signal ends it at once): the end-of-program erasing leaves no key in clear in the temporary
// folder.
TEST(WifiLinux, CleEffaceeQuandLeProgrammeFinitPendantNmcli) {
  BancWifiLinux banc;
  ecrire_fichier(banc.wifi / "Wi-Fi-Maison.xml", profil("Maison", "WPA2PSK", "cle-maison-secrete"));
  // nmcli held while it brings the network up (as for a network out of range), until the test lets it go.
  DossierTemporaire tenue;
  const std::string d = kvt_test::citer_shell(tenue.chemin.string());
  nmcli_qui_active(tenue.chemin, "  : > " + d + "/appele\n"
                                 "  while [ ! -e " + d + "/libre ]; do sleep 0.01; done ;;\n");
  VariableTemporaire path{"PATH", kvt_test::path_devant(tenue.chemin)};
  std::string detail;
  std::thread restauration([&] { detail = banc.restaurer(); });
  const bool appele = kvt_test::attendre_que([&] { return fs::exists(tenue / "appele"); });
  if (appele) {
    // What the program does on its ways out while a worker still runs.
    marquer_fin_programme(true);
    effacer_secrets_inscrits();
    for (const auto& e : fs::recursive_directory_iterator(banc.temp.chemin)) {
      if (e.is_regular_file()) {
        EXPECT_EQ(lire_fichier(e.path()).find("cle-maison-secrete"), std::string::npos) << e.path();
      }
    }
    marquer_fin_programme(false);
  }
  ecrire_fichier(tenue / "libre", "");
  restauration.join();
  EXPECT_TRUE(appele);
}

// A restore cut while nmcli brings a network up with its key (the program killed, or closed by the window
// after its short wait) leaves a connection without key: the next restore gives that network its key, never
// takes what was left for a restored network, and leaves one connection of the network.
TEST(WifiLinux, ReseauLaisseSansCleParUneRestaurationCoupeeRepris) {
  BancWifiLinux banc;
  ecrire_fichier(banc.wifi / "Wi-Fi-Maison.xml", profil("Maison", "WPA2PSK", "cle-maison-1"));
  {
    // The nmcli that brings the network up kills the first run's process.
    DossierTemporaire coupe;
    const std::string d = kvt_test::citer_shell(coupe.chemin.string());
    nmcli_qui_active(coupe.chemin, "  kill -9 \"$(cat " + d + "/pid)\"; exit 1 ;;\n");
    VariableTemporaire path{"PATH", kvt_test::path_devant(coupe.chemin)};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ecrire_fichier(coupe / "pid", std::to_string(::getpid()));
      (void)banc.restaurer();
      ::_exit(0);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << statut;
  }
  EXPECT_FALSE(fs::exists(banc.sorties / "nmcli.cles"));

  EXPECT_EQ(banc.restaurer(), "1 réseau(x) : Maison");
  const std::string cles = fs::exists(banc.sorties / "nmcli.cles") ? lire_fichier(banc.sorties / "nmcli.cles") : "";
  EXPECT_TRUE(cles.ends_with("|600|802-11-wireless-security.psk:cle-maison-1\n")) << cles;
  EXPECT_EQ(std::count(cles.begin(), cles.end(), '\n'), 1) << cles;
  EXPECT_EQ(lire_fichier(banc.sorties / "nmcli.connexions"), "Maison\n");
}

TEST(WifiLinux, UnProfilParCasDeSecurite) {
  struct Cas {
    const char* nom;
    std::string fichier;
    std::string contenu;
    std::vector<std::string> appels;
    std::vector<std::string> cles;  // lines the fake nmcli saw in the key files
    std::string detail;
    std::vector<std::string> a_faire;
  };
  const std::vector<Cas> cas{
      {"ouvert sans clé", "Wi-Fi-Cafe.xml", profil("Café", "open", ""),
       {ajout + "Café|ssid|Café|connection.autoconnect|yes"}, {}, "1 réseau(x) : Café", {}},
      {"ouvert avec clé", "Wi-Fi-Gare.xml", profil("Gare", "open", "cle-gare-1"),
       {ajout + provisoire("Gare") + "|ssid|Gare|connection.autoconnect|yes|wifi-sec.key-mgmt|wpa-psk",
        activation + provisoire("Gare") + "|passwd-file|<fichier>", renommage("Gare")},
       {provisoire("Gare") + "|600|802-11-wireless-security.psk:cle-gare-1"}, "1 réseau(x) : Gare", {}},
      {"WPA2 personnel", "Wi-Fi-Maison.xml", profil("Maison", "WPA2PSK", "s3cret:&amp;x"),
       {ajout + provisoire("Maison") + "|ssid|Maison|connection.autoconnect|yes|wifi-sec.key-mgmt|wpa-psk",
        activation + provisoire("Maison") + "|passwd-file|<fichier>", renommage("Maison")},
       {provisoire("Maison") + "|600|802-11-wireless-security.psk:s3cret:&x"}, "1 réseau(x) : Maison", {}},
      {"WPA3", "Wi-Fi-Neuf.xml", profil("Neuf", "WPA3SAE", "cle-wpa3-99"),
       {ajout + provisoire("Neuf") + "|ssid|Neuf|connection.autoconnect|yes|wifi-sec.key-mgmt|sae",
        activation + provisoire("Neuf") + "|passwd-file|<fichier>", renommage("Neuf")},
       {provisoire("Neuf") + "|600|802-11-wireless-security.psk:cle-wpa3-99"}, "1 réseau(x) : Neuf", {}},
      {"WEP partagé", "Wi-Fi-Vieux.xml", profil("Vieux", "shared", "0123456789"),
       {ajout + provisoire("Vieux") + "|ssid|Vieux|connection.autoconnect|yes|wifi-sec.key-mgmt|wpa-psk",
        activation + provisoire("Vieux") + "|passwd-file|<fichier>", renommage("Vieux")},
       {provisoire("Vieux") + "|600|802-11-wireless-security.psk:0123456789"}, "1 réseau(x) : Vieux", {}},
      // nmcli reads a backslash as an escape and drops blanks at either end: both are escaped.
      {"clé avec barres obliques inverses et espaces", "Wi-Fi-Echap.xml", profil("Echap", "WPA2PSK", "a\\b c\\ d"),
       {ajout + provisoire("Echap") + "|ssid|Echap|connection.autoconnect|yes|wifi-sec.key-mgmt|wpa-psk",
        activation + provisoire("Echap") + "|passwd-file|<fichier>", renommage("Echap")},
       {provisoire("Echap") + "|600|802-11-wireless-security.psk:a\\\\b\\ c\\\\\\ d"}, "1 réseau(x) : Echap", {}},
      // Blanks at either end of the key and of the name are the customer's own.
      {"clé et nom avec des espaces aux bouts", "Wi-Fi-Salon.xml", profil("Salon ", "WPA2PSK", " cle salon "),
       {ajout + provisoire("Salon ") + "|ssid|Salon |connection.autoconnect|yes|wifi-sec.key-mgmt|wpa-psk",
        activation + provisoire("Salon ") + "|passwd-file|<fichier>", renommage("Salon ")},
       {provisoire("Salon ") + "|600|802-11-wireless-security.psk:\\ cle\\ salon\\ "}, "1 réseau(x) : Salon ", {}},
      {"connexion manuelle", "Wi-Fi-M.xml", profil("Voisin", "open", "", "Manual"),
       {ajout + "Voisin|ssid|Voisin|connection.autoconnect|no"}, {}, "1 réseau(x) : Voisin", {}},
      {"connexion AUTO", "Wi-Fi-A.xml", profil("Atelier", "open", "", "AUTO"),
       {ajout + "Atelier|ssid|Atelier|connection.autoconnect|yes"}, {}, "1 réseau(x) : Atelier", {}},
      {"sans connectionMode", "Wi-Fi-S.xml", profil("Salle", "open", "", ""),
       {ajout + "Salle|ssid|Salle|connection.autoconnect|yes"}, {}, "1 réseau(x) : Salle", {}},
      {"nom hors de SSIDConfig", "seul.xml",
       "<WLANProfile><name>Seul</name><MSM><authentication>open</authentication></MSM></WLANProfile>",
       {ajout + "Seul|ssid|Seul|connection.autoconnect|yes"}, {}, "1 réseau(x) : Seul", {}},
      {"entreprise sans clé", "Wi-Fi-Bureau.xml.xml", profil("Bureau", "WPA2", ""), {}, {}, "0 réseau(x)",
       {"Wi-Fi d'entreprise (identifiant + mot de passe) à configurer à la main : Wi-Fi-Bureau."}},
      {"sans nom de réseau", "sans-nom.xml", profil("", "open", ""), {}, {}, "0 réseau(x)",
       {"Wi-Fi d'entreprise (identifiant + mot de passe) à configurer à la main : sans-nom."}},
      {"nom qui commence par un tiret", "tiret.xml", profil("--ask", "WPA2PSK", "cle-tiret-1"), {}, {},
       "0 réseau(x)",
       {"Réseaux Wi-Fi non enregistrés (voir le journal ; un réseau hors de portée s'enregistre en relançant la "
        "restauration à sa portée) : --ask."}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    BancWifiLinux banc;
    ecrire_fichier(banc.wifi / c.fichier, c.contenu);
    EXPECT_EQ(banc.restaurer(), c.detail);
    EXPECT_EQ(banc.appels(), c.appels);
    std::vector<std::string> cles;
    if (fs::exists(banc.sorties / "nmcli.cles")) {
      std::istringstream s(lire_fichier(banc.sorties / "nmcli.cles"));
      for (std::string l; std::getline(s, l);) cles.push_back(l);
    }
    EXPECT_EQ(cles, c.cles);
    EXPECT_EQ(banc.a_faire, c.a_faire);
    EXPECT_TRUE(banc.temp_vide()) << "fichier de clé laissé";
    for (const auto& l : banc.faux.appels()) EXPECT_EQ(l.find("cle-"), std::string::npos) << l;
  }
}

TEST(WifiLinux, ProfilsScellesOuvertsAvecLeCode) {
  BancWifiLinux banc;
  auto sceller_dans = [&](const std::string& nom, const std::string& code, const std::string& texte) {
    auto s = sceller(code, std::span(reinterpret_cast<const unsigned char*>(texte.data()), texte.size()));
    ASSERT_TRUE(s);
    ecrire_fichier(banc.wifi / nom, std::string(s->begin(), s->end()));
  };
  sceller_dans("Wi-Fi-B.xml.chiffre", "482913", profil("Bbox", "WPA2PSK", "cle-bbox-1"));
  sceller_dans("Wi-Fi-A.xml.chiffre", "482913", profil("Atelier", "open", ""));
  sceller_dans("Wi-Fi-C.xml.chiffre", "000000", profil("Autre", "open", ""));
  ecrire_fichier(banc.wifi / "Wi-Fi-D.xml", profil("EnClair", "open", ""));

  EXPECT_EQ(banc.restaurer("482913"), "2 réseau(x) : Atelier, Bbox");
  EXPECT_EQ(banc.appels(), (std::vector<std::string>{
                               ajout + "Atelier|ssid|Atelier|connection.autoconnect|yes",
                               ajout + provisoire("Bbox") + "|ssid|Bbox|connection.autoconnect|yes" + avec_psk,
                               activation + provisoire("Bbox") + "|passwd-file|<fichier>",
                               renommage("Bbox"),
                           }));
  EXPECT_EQ(banc.journal(), (std::vector<std::string>{
                                "Wi-Fi " + (banc.wifi / "Wi-Fi-C.xml.chiffre").string() + " : déchiffrement impossible",
                                "Wi-Fi " + (banc.wifi / "Wi-Fi-D.xml").string() + " : déchiffrement impossible",
                            }));
  EXPECT_EQ(lire_fichier(banc.sorties / "nmcli.cles"),
            provisoire("Bbox") + "|600|802-11-wireless-security.psk:cle-bbox-1\n");
  EXPECT_EQ(lire_fichier(banc.sorties / "nmcli.connexions"), "Atelier\nBbox\n");
  EXPECT_TRUE(banc.a_faire.empty());
  EXPECT_TRUE(banc.temp_vide());
}

TEST(WifiLinux, ConnexionDejaPresenteCompteeSansEtreAjoutee) {
  BancWifiLinux banc;
  // nmcli's terse output escapes ':' and '\'.
  ecrire_fichier(banc.sorties / "nmcli.connexions", "Filaire\nMaison\nBureau\\:5G\n");
  ecrire_fichier(banc.wifi / "1.xml", profil("Maison", "WPA2PSK", "cle-maison"));
  ecrire_fichier(banc.wifi / "2.xml", profil("Bureau:5G", "WPA2PSK", "cle-bureau"));
  ecrire_fichier(banc.wifi / "3.xml", profil("maison", "open", ""));
  EXPECT_EQ(banc.restaurer(), "3 réseau(x) : Maison, Bureau:5G, maison");
  EXPECT_EQ(banc.appels(), (std::vector<std::string>{ajout + "maison|ssid|maison|connection.autoconnect|yes"}));
  EXPECT_EQ(banc.progression.detail.lire(), "Wi-Fi maison");
}

// Each listed name is compared whole once nmcli's escapes (\: and \\) are undone and the line cut at its
// first bare ':' (the next field): the escaped form itself, or a name without its blanks, is another network.
TEST(WifiLinux, NomsExistantsComparesExactement) {
  struct Cas {
    std::string nom;
    bool ajoute;
  };
  const std::vector<Cas> cas = {
      {"Bureau:5G", false},
      {"Bureau\\:5G", true},
      {"Maison", true},
      {"C\\D", false},
      {"C\\\\D", true},
      {"Gare", false},
      {"Gare:Nord", true},
  };
  for (const auto& c : cas) {
    BancWifiLinux banc;
    ecrire_fichier(banc.sorties / "nmcli.connexions", "Bureau\\:5G\n  Maison  \nC\\\\D\nGare:Nord\r\n");
    ecrire_fichier(banc.wifi / "1.xml", profil(c.nom, "open", ""));
    EXPECT_EQ(banc.restaurer(), "1 réseau(x) : " + c.nom) << c.nom;
    const std::vector<std::string> ajout_attendu{ajout + c.nom + "|ssid|" + c.nom + "|connection.autoconnect|yes"};
    EXPECT_EQ(banc.appels(), c.ajoute ? ajout_attendu : std::vector<std::string>{}) << c.nom;
  }
}

TEST(WifiLinux, DouzeReseauxNomsLimitesAHuit) {
  BancWifiLinux banc;
  for (int i = 1; i <= 12; ++i) {
    auto nom = fmt::format("R{:02}", i);
    ecrire_fichier(banc.wifi / (nom + ".xml"), profil(nom, "open", ""));
  }
  EXPECT_EQ(banc.restaurer(), "12 réseau(x) : R01, R02, R03, R04, R05, R06, R07, R08");
}

TEST(WifiLinux, ReseauRefuseOuHorsDePortee) {
  BancWifiLinux banc;
  ecrire_fichier(banc.sorties / "nmcli.refus", provisoire("Refus") + "\n");
  ecrire_fichier(banc.sorties / "nmcli.hors_portee", provisoire("Loin") + "\n");
  ecrire_fichier(banc.wifi / "a.xml", profil("Refus", "WPA2PSK", "cle-refus"));
  ecrire_fichier(banc.wifi / "b.xml", profil("Loin", "WPA2PSK", "cle-loin"));
  ecrire_fichier(banc.wifi / "c.xml", profil("Proche", "WPA2PSK", "cle-proche"));

  EXPECT_EQ(banc.restaurer(), "1 réseau(x) : Proche");
  EXPECT_EQ(banc.journal(),
            (std::vector<std::string>{
                "Wi-Fi Refus : Erreur : échec de l'ajout\nError: Failed to add '" + provisoire("Refus") +
                    "' connection: refusé",
                "Wi-Fi Loin : Error: Connection activation failed: No suitable device found for this connection.",
            }));
  EXPECT_EQ(banc.appels(), (std::vector<std::string>{
                               ajout + provisoire("Refus") + "|ssid|Refus|connection.autoconnect|yes" + avec_psk,
                               ajout + provisoire("Loin") + "|ssid|Loin|connection.autoconnect|yes" + avec_psk,
                               activation + provisoire("Loin") + "|passwd-file|<fichier>",
                               "nmcli|connection|delete|id|" + provisoire("Loin"),
                               ajout + provisoire("Proche") + "|ssid|Proche|connection.autoconnect|yes" + avec_psk,
                               activation + provisoire("Proche") + "|passwd-file|<fichier>",
                               renommage("Proche"),
                           }));
  // The key-less connection is gone, so a run within reach adds it again.
  EXPECT_EQ(lire_fichier(banc.sorties / "nmcli.connexions"), "Proche\n");
  EXPECT_EQ(banc.a_faire, (std::vector<std::string>{
                              "Réseaux Wi-Fi non enregistrés (voir le journal ; un réseau hors de portée s'enregistre "
                              "en relançant la restauration à sa portée) : Loin."}));
  EXPECT_TRUE(banc.temp_vide());
}

// A connection that has its key but cannot take the network's name is not left under the provisional one.
TEST(WifiLinux, NomDuReseauRefuseApresLaCle) {
  BancWifiLinux banc;
  ecrire_fichier(banc.sorties / "nmcli.refus_nom", "Maison\n");
  ecrire_fichier(banc.wifi / "a.xml", profil("Maison", "WPA2PSK", "cle-maison"));
  EXPECT_EQ(banc.restaurer(), "0 réseau(x)");
  EXPECT_EQ(banc.journal(), (std::vector<std::string>{"Wi-Fi Maison : Error: Failed to modify connection '" +
                                                       provisoire("Maison") + "': refusé"}));
  EXPECT_EQ(banc.appels(), (std::vector<std::string>{
                               ajout + provisoire("Maison") + "|ssid|Maison|connection.autoconnect|yes" + avec_psk,
                               activation + provisoire("Maison") + "|passwd-file|<fichier>",
                               renommage("Maison"),
                               "nmcli|connection|delete|id|" + provisoire("Maison"),
                           }));
  EXPECT_EQ(lire_fichier(banc.sorties / "nmcli.connexions"), "");
  EXPECT_EQ(banc.a_faire, (std::vector<std::string>{
                              "Réseaux Wi-Fi non enregistrés (voir le journal ; un réseau hors de portée s'enregistre "
                              "en relançant la restauration à sa portée) : Maison."}));
  EXPECT_TRUE(banc.temp_vide());
}

TEST(WifiLinux, MessageDeRefusCoupeA140Caracteres) {
  BancWifiLinux banc;
  const std::string long_nom = [&] {
    std::string r;
    for (int i = 0; i < 100; ++i) r += "é";
    return r;
  }();
  ecrire_fichier(banc.sorties / "nmcli.refus", long_nom + "\n");
  ecrire_fichier(banc.wifi / "a.xml", profil(long_nom, "open", ""));
  EXPECT_EQ(banc.restaurer(), "0 réseau(x)");
  auto ligne = banc.journal().at(0);
  std::string attendu_debut = "Wi-Fi " + long_nom + " : Erreur : échec de l'ajout\nError: Failed to add '";
  ASSERT_EQ(ligne.substr(0, attendu_debut.size()), attendu_debut);
  // 168 characters of outputs, 'é' of two bytes each among them.
  std::string message = ligne.substr(("Wi-Fi " + long_nom + " : ").size());
  std::size_t caracteres = 0;
  for (unsigned char o : message) caracteres += (o & 0xC0) != 0x80;
  EXPECT_EQ(caracteres, 140u);
}

TEST(WifiLinux, SansNmcli) {
  FauxProgrammes faux;
  DossierTemporaire vide, wifi;
  VariableTemporaire path("PATH", vide.chemin.string());
  ecrire_fichier(wifi / "a.xml", profil("Maison", "WPA2PSK", "cle"));
  Progression p;
  std::vector<std::string> a_faire;
  EXPECT_EQ(restaurer_wifi_linux(wifi.chemin, std::nullopt, p, a_faire), "non restaurés (NetworkManager absent)");
  EXPECT_EQ(a_faire, (std::vector<std::string>{
                         "Réseaux Wi-Fi : NetworkManager (nmcli) absent, réseaux à ajouter à la main."}));
  EXPECT_TRUE(faux.appels().empty());
}

TEST(WifiLinux, DossierAbsentOuVide) {
  BancWifiLinux banc;
  fs::remove(banc.wifi.chemin);
  EXPECT_EQ(banc.restaurer(), "0 réseau(x)");
  EXPECT_TRUE(banc.faux.appels().empty());
  EXPECT_TRUE(banc.a_faire.empty());
  fs::create_directory(banc.wifi.chemin);
}

}  // namespace

namespace {

// A network that does not broadcast its name (Windows: <nonBroadcast>true</nonBroadcast>) is found by
// NetworkManager only when its connection says so ("802-11-wireless.hidden"): without it the activation that
// gives the key fails even within range, and relaunching the restore there, as the follow-up advises, fails
// the same way.
TEST(WifiLinux, ReseauMasqueMarqueCommeTel) {
  BancWifiLinux banc;
  std::string texte = profil("Cache", "WPA2PSK", "cle-cachee-1");
  const std::string fin_ssid = "\t\t</SSID>\r\n";
  texte.insert(texte.find(fin_ssid) + fin_ssid.size(), "\t\t<nonBroadcast>true</nonBroadcast>\r\n");
  ecrire_fichier(banc.wifi / "Wi-Fi-Cache.xml", texte);
  EXPECT_EQ(banc.restaurer(), "1 réseau(x) : Cache");
  EXPECT_EQ(banc.appels(),
            (std::vector<std::string>{
                ajout + provisoire("Cache") +
                    "|ssid|Cache|connection.autoconnect|yes|802-11-wireless.hidden|yes|wifi-sec.key-mgmt|wpa-psk",
                activation + provisoire("Cache") + "|passwd-file|<fichier>", renommage("Cache")}));
}

}  // namespace
