#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plateforme/apparence_systeme.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

using kvt_test::DossierTemporaire;
using kvt_test::VariableTemporaire;
using P = PreferenceSysteme;

const std::string portail =
    "gdbus|call|--session|--dest|org.freedesktop.portal.Desktop|--object-path|/org/freedesktop/portal/desktop|"
    "--method|org.freedesktop.portal.Settings.Read|org.freedesktop.appearance|color-scheme";
const std::string gnome = "gsettings|get|org.gnome.desktop.interface|color-scheme";

}  // namespace

TEST(PreferenceSysteme, ReponsesLues) {
  struct Cas {
    std::string_view sortie;
    std::optional<P> portail;
    std::optional<P> gnome;
  };
  const Cas cas[] = {
      {"(<<uint32 1>>,)\n", P::Sombre, std::nullopt},
      {"(<<uint32 2>>,)\n", P::Claire, std::nullopt},
      {"(<<uint32 0>>,)\n", P::Aucune, std::nullopt},
      {"(<uint32 1>,)\n", P::Sombre, std::nullopt},
      {"v v u 1\n", P::Sombre, std::nullopt},
      {"v u 2", P::Claire, std::nullopt},
      {"(<<uint32 7>>,)", std::nullopt, std::nullopt},
      {"(<<uint32 12>>,)", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"'prefer-dark'\n", std::nullopt, P::Sombre},
      {"'prefer-light'", std::nullopt, P::Claire},
      {"  'default'\n", std::nullopt, P::Aucune},
      {"'prefer-darker'", std::nullopt, std::nullopt},
      {"No such key “color-scheme”", std::nullopt, std::nullopt},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(preference_portail(c.sortie), c.portail) << c.sortie;
    EXPECT_EQ(preference_gnome(c.sortie), c.gnome) << c.sortie;
  }
}

// The portal first when a session bus is there, GNOME's key when the portal gives no answer.
TEST(PreferenceSysteme, PortailPuisGnome) {
  struct Cas {
    const char* nom;
    bool bus;
    std::optional<std::string> gdbus;  // its output; absent: it fails as without a portal
    std::optional<std::string> gsettings;
    P attendue;
    std::vector<std::string> appels;
  };
  const Cas cas[] = {
      {"portail sombre", true, "(<<uint32 1>>,)\n", "'prefer-light'\n", P::Sombre, {portail}},
      {"portail clair", true, "(<<uint32 2>>,)\n", std::nullopt, P::Claire, {portail}},
      {"portail sans préférence", true, "(<<uint32 0>>,)\n", "'prefer-dark'\n", P::Aucune, {portail}},
      {"pas de portail", true, std::nullopt, "'prefer-dark'\n", P::Sombre, {portail, gnome}},
      {"réponse illisible", true, "(<<uint32 9>>,)\n", "'prefer-light'\n", P::Claire, {portail, gnome}},
      {"sans bus", false, "(<<uint32 1>>,)\n", "'prefer-light'\n", P::Claire, {gnome}},
      {"rien", false, std::nullopt, std::nullopt, P::Aucune, {gnome}},
  };
  for (const auto& c : cas) {
    kvt_test::FauxProgrammes faux;
    DossierTemporaire sorties;
    VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
    VariableTemporaire bus("DBUS_SESSION_BUS_ADDRESS",
                           c.bus ? std::optional<std::string>("unix:path=/nulle/part") : std::nullopt);
    VariableTemporaire execution("XDG_RUNTIME_DIR", std::nullopt);
    if (c.gdbus) kvt_test::ecrire_fichier(sorties / "gdbus.txt", *c.gdbus);
    if (c.gsettings)
      kvt_test::ecrire_fichier(sorties / "gsettings.get.color-scheme.txt", *c.gsettings);
    else
      kvt_test::ecrire_fichier(sorties / "gsettings.get.color-scheme.code", "1");
    EXPECT_EQ(lire_preference_systeme(std::chrono::seconds(30)), c.attendue) << c.nom;
    EXPECT_EQ(faux.appels(), c.appels) << c.nom;
  }
}

// The session bus may also be the socket of the user's runtime folder.
TEST(PreferenceSysteme, BusDuDossierDExecution) {
  kvt_test::FauxProgrammes faux;
  DossierTemporaire sorties, execution;
  VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
  VariableTemporaire bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  VariableTemporaire dossier("XDG_RUNTIME_DIR", execution.chemin.string());
  kvt_test::ecrire_fichier(sorties / "gdbus.txt", "(<<uint32 1>>,)\n");
  EXPECT_EQ(lire_preference_systeme(std::chrono::seconds(30)), P::Aucune) << "no bus socket yet";
  kvt_test::ecrire_fichier(execution / "bus", "");
  EXPECT_EQ(lire_preference_systeme(std::chrono::seconds(30)), P::Sombre);
}

// Without gdbus the portal is asked through busctl.
TEST(PreferenceSysteme, BusctlSansGdbus) {
  DossierTemporaire outils, sorties, journal;
  const fs::path faux = KVT_DOSSIER_FAUX;
  for (const char* f : {"busctl", "gsettings", "_journal.sh", "_sorties.sh"}) fs::create_symlink(faux / f, outils / f);
  for (const char* f : {"dirname", "basename", "cat"}) fs::create_symlink(fs::path("/usr/bin") / f, outils / f);
  VariableTemporaire path("PATH", outils.chemin.string());
  VariableTemporaire var_journal("KVT_FAUX_JOURNAL", (journal / "appels.log").string());
  VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
  VariableTemporaire bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nulle/part");
  kvt_test::ecrire_fichier(sorties / "busctl.txt", "v v u 1\n");
  EXPECT_EQ(lire_preference_systeme(std::chrono::seconds(30)), P::Sombre);
  EXPECT_EQ(kvt_test::lire_fichier(journal / "appels.log"),
            "busctl|--user|call|org.freedesktop.portal.Desktop|/org/freedesktop/portal/desktop|"
            "org.freedesktop.portal.Settings|Read|ss|org.freedesktop.appearance|color-scheme\n");
}

// A portal that hangs is killed at half the delay, and GNOME's key is read in the time left.
TEST(PreferenceSysteme, PortailBloqueArrete) {
  kvt_test::FauxProgrammes faux;
  DossierTemporaire sorties;
  VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
  VariableTemporaire bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nulle/part");
  kvt_test::ecrire_fichier(sorties / "gdbus.attente", "");
  kvt_test::ecrire_fichier(sorties / "gsettings.get.color-scheme.txt", "'prefer-dark'\n");
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_EQ(lire_preference_systeme(std::chrono::seconds(10)), P::Sombre);
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(300)) << "not waited for the hung portal";
  const std::string pid = kvt_test::lire_fichier(sorties / "gdbus.pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(std::stol(pid)))) << "the hung portal is killed";
  EXPECT_EQ(faux.appels(), (std::vector<std::string>{portail, gnome}));
}

// A portal that writes more on its error output than a pipe holds still gives its answer.
TEST(PreferenceSysteme, PortailBavardSurSaSortieDErreur) {
  kvt_test::FauxProgrammes faux;
  DossierTemporaire sorties;
  VariableTemporaire var_sorties("KVT_FAUX_SORTIES", sorties.chemin.string());
  VariableTemporaire bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nulle/part");
  kvt_test::ecrire_fichier(sorties / "gdbus.txt", "(<<uint32 1>>,)\n");
  kvt_test::ecrire_fichier(sorties / "gdbus.err", std::string(512 * 1024, 'w'));
  kvt_test::ecrire_fichier(sorties / "gsettings.get.color-scheme.code", "1");
  EXPECT_EQ(lire_preference_systeme(std::chrono::seconds(30)), P::Sombre);
  EXPECT_EQ(faux.appels(), (std::vector<std::string>{portail}));
}
