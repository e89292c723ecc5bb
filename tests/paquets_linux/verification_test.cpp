#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "paquets_linux/verification.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::VariableTemporaire;

EntreePlan natif_pour(std::string windows, std::string paquet, std::string libelle) {
  return {paquet, paquet, std::move(libelle), std::move(windows), {}, {}};
}
EntreePlan appli_pour(std::string windows, std::string id, std::string libelle) {
  return {std::move(id), {}, std::move(libelle), std::move(windows), {}, {}};
}

// Fakes first on PATH, their canned answers in a folder of the test.
struct FauxVerification {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  void reponse(const std::string& cle, const std::string& texte, int code = 0) {
    ecrire_fichier(sorties / (cle + ".txt"), texte);
    ecrire_fichier(sorties / (cle + ".code"), std::to_string(code));
  }
  bool appele(const std::string& prefixe) const {
    auto a = faux.appels();
    return std::any_of(a.begin(), a.end(), [&](const std::string& l) { return l.rfind(prefixe, 0) == 0; });
  }
};

TEST(Disponibilite, RegleSurLaReponse) {
  struct Cas {
    const char* famille;
    std::string sortie;
    int code;
    bool disponible;
  };
  const Cas cas[] = {
      {"debian", "vlc:\n  Installé : (aucun)\n  Candidat : 3.0.20-1\n", 0, true},
      {"debian", "vlc:\n  Installed: (none)\n  Candidate: (none)\n", 0, false},
      {"debian", "vlc:\n  Installed: (none)\n  CANDIDATE: (NONE)\n", 0, false},
      {"debian", "vlc:\n  Installé : (aucun)\n  Candidat : (aucun)\n", 0, false},
      // apt in French puts a no-break space before the colon.
      {"debian", "steam:\n  Install\xc3\xa9\xc2\xa0: (aucun)\n  Candidat\xc2\xa0: (aucun)\n", 0, false},
      {"debian", "vlc:\n  Install\xc3\xa9\xc2\xa0: (aucun)\n  Candidat\xc2\xa0: 3.0.21-0+deb12u1\n", 0, true},
      {"debian", "", 0, false},
      {"debian", " \n\t\n", 0, false},
      {"debian", "sans deux-points", 0, false},
      {"debian", "vlc:\n  Candidate: 3.0\n", 100, false},
      {"fedora", "Name : vlc\nVersion : 3.0\n", 0, true},
      {"fedora", "pas de deux-points suffit ailleurs", 0, true},
      {"arch", "error: package 'x' was not found", 0, false},
      {"suse", "Le paquet « x » est INTROUVABLE.", 0, false},
      {"suse", "Information for package vlc:\n", 0, true},
      {"arch", "Repository : extra\n", -2, false},
      {"arch", "", -1, false},
  };
  for (const auto& c : cas)
    EXPECT_EQ(paquet_disponible(c.famille, ResultatCommande{c.sortie, c.code, {}}), c.disponible) << c.sortie;
}

TEST(Verification, DebianInstalleDisponibleAbsent) {
  FauxVerification f;
  f.reponse("dpkg-query.firefox-esr", "install ok installed");
  f.reponse("dpkg-query.vlc", "deinstall ok config-files");
  f.reponse("apt-cache.vlc", "vlc:\n  Installed: (none)\n  Candidate: 3.0.21-0+deb12u1\n");
  f.reponse("apt-cache.gimp", "gimp:\n  Installed: (none)\n  Candidate: (none)\n");
  f.reponse("apt-cache.krita", "krita:\n  Installé : (aucun)\n  Candidat : (aucun)\n");
  // inconnu: apt-cache's empty answer with exit code 0 (the fake's default)
  PlanLinux plan;
  plan.distribution = {"Debian", "debian", true};
  plan.natifs = {natif_pour("Mozilla Firefox", "firefox-esr", "Firefox"),
                 natif_pour("VLC media player", "vlc", "VLC"),
                 natif_pour("GIMP 2", "gimp", "GIMP"),
                 natif_pour("Krita", "krita", "Krita"),
                 natif_pour("Inconnu", "inconnu", "Inconnu"),
                 natif_pour("Piege", "vlc player", "Piège"),
                 natif_pour("Piege2", "vlc;reboot", "Piège 2")};
  auto deja = verifier_paquet(plan, {});
  EXPECT_EQ(deja, std::vector<std::string>{"Firefox"});
  ASSERT_EQ(plan.natifs.size(), 1u);
  EXPECT_EQ(plan.natifs[0].paquet, "vlc");
  std::vector<std::string> absents;
  for (const auto& e : plan.absents_depots) absents.push_back(e.paquet);
  EXPECT_EQ(absents, (std::vector<std::string>{"gimp", "krita", "inconnu", "vlc player", "vlc;reboot"}));
  EXPECT_TRUE(plan.flatpaks.empty());
  EXPECT_FALSE(f.appele("dpkg-query|-W|-f=${Status}|vlc player"));
  EXPECT_FALSE(f.appele("dpkg-query|-W|-f=${Status}|vlc;reboot"));
  EXPECT_FALSE(f.appele("apt-cache|-o|APT::Cmd::Pattern-Only=true|policy|firefox-esr"));  // installed: no availability check
  EXPECT_TRUE(f.appele("apt-cache|-o|APT::Cmd::Pattern-Only=true|policy|vlc"));
}

TEST(Verification, CommandesParFamille) {
  struct Cas {
    const char* famille;
    const char* cle_installe;  // canned answer that makes the package installed
    std::vector<std::string> appels_absent;  // calls for a package neither installed nor available
  };
  const Cas cas[] = {
      {"fedora", "rpm.p", {"rpm|-q|p", "dnf|-q|info|p"}},
      {"suse", "rpm.p", {"rpm|-q|p", "zypper|--non-interactive|info|p"}},
      {"arch", "pacman.Q.p", {"pacman|-Q|p", "pacman|-Si|p"}},
      {"debian", "dpkg-query.p", {"dpkg-query|-W|-f=${Status}|p", "apt-cache|-o|APT::Cmd::Pattern-Only=true|policy|p"}},
  };
  for (const auto& c : cas) {
    {
      FauxVerification f;
      PlanLinux plan;
      plan.distribution = {"X", c.famille, false};
      plan.natifs = {natif_pour("P", "p", "Le P")};
      auto deja = verifier_paquet(plan, {});
      EXPECT_TRUE(deja.empty()) << c.famille;
      EXPECT_EQ(plan.absents_depots.size(), 1u) << c.famille;
      EXPECT_EQ(f.faux.appels(), c.appels_absent) << c.famille;
    }
    {
      FauxVerification f;
      f.reponse(c.cle_installe, "install ok installed");
      PlanLinux plan;
      plan.distribution = {"X", c.famille, false};
      plan.natifs = {natif_pour("P", "p", "Le P")};
      EXPECT_EQ(verifier_paquet(plan, {}), std::vector<std::string>{"Le P"}) << c.famille;
      EXPECT_TRUE(plan.natifs.empty());
    }
  }
}

TEST(Verification, IntrouvableAvecCodeZero) {
  struct Cas {
    const char* famille;
    const char* cle;
    const char* reponse;
  };
  const Cas cas[] = {
      {"suse", "zypper.info.p", "Paquet « p » INTROUVABLE."},
      {"arch", "pacman.Si.p", "Paquet introuvable\n"},
      {"fedora", "dnf.info.p", "Name: p\nNot Found\n"},
  };
  for (const auto& c : cas) {
    FauxVerification f;
    f.reponse(c.cle, c.reponse, 0);
    PlanLinux plan;
    plan.distribution = {"X", c.famille, false};
    plan.natifs = {natif_pour("P", "p", "P")};
    (void)verifier_paquet(plan, {});
    EXPECT_TRUE(plan.natifs.empty()) << c.famille;
    EXPECT_EQ(plan.absents_depots.size(), 1u) << c.famille;
  }
}

// The desktop's language reaches the package tools: their answers are read in English all the same. The
// translations are those of Debian 12's apt.mo and zypper.mo.
TEST(Verification, ReponsesDansLaLangueDuBureau) {
  struct Cas {
    const char* famille;
    const char* cle;
    const char* anglais;
    const char* langue;
    const char* traduit;
  };
  const Cas cas[] = {
      {"debian", "apt-cache.p", "p:\n  Installed: (none)\n  Candidate: (none)\n  Version table:\n", "de",
       "p:\n  Installiert:           (keine)\n  Installationskandidat: (keine)\n  Versionstabelle:\n"},
      {"debian", "apt-cache.p", "p:\n  Installed: (none)\n  Candidate: (none)\n  Version table:\n", "es",
       "p:\n  Instalados: (ninguno)\n  Candidato:  (ninguno)\n  Tabla de versi\xc3\xb3n:\n"},
      {"suse", "zypper.info.p", "Loading repository data...\nReading installed packages...\n\n\npackage 'p' not found.\n",
       "de", "Repository-Daten werden geladen...\nInstallierte Pakete werden gelesen...\n\n\nPaket 'p' nicht gefunden.\n"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.famille) + " " + c.langue);
    FauxVerification f;
    f.reponse(c.cle, c.anglais);
    ecrire_fichier(f.sorties / (std::string(c.cle) + "." + c.langue + ".txt"), c.traduit);
    VariableTemporaire tout("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
    VariableTemporaire lang("LANG", "fr_FR.UTF-8"), langue("LANGUAGE", c.langue);
    PlanLinux plan;
    plan.distribution = {"X", c.famille, false};
    plan.natifs = {natif_pour("P", "p", "P")};
    (void)verifier_paquet(plan, {});
    EXPECT_TRUE(plan.natifs.empty());
    EXPECT_EQ(plan.absents_depots.size(), 1u);
  }
}

// A name that no package has and that holds '.' or '+' (a saved audit may name "lib.z"): apt would read it
// as a regular expression over every package name and answer for the packages it matches, so the package
// would pass for available. It must be looked up as a name and nothing else.
TEST(Verification, NomDePaquetJamaisPrisPourUneExpressionParApt) {
  FauxVerification f;
  f.reponse("apt-cache.expression", "libzzip-dev:\n  Installed: (none)\n  Candidate: 0.13.72+dfsg.1-1.1\n");
  f.reponse("apt-cache.g++", "g++:\n  Installed: (none)\n  Candidate: 4:12.2.0-3\n");
  PlanLinux plan;
  plan.distribution = {"Debian", "debian", false};
  plan.natifs = {natif_pour("Z", "lib.z", "Z"), natif_pour("C++", "g++", "C++"), natif_pour("Q", "qt6.9+x", "Q")};
  EXPECT_TRUE(verifier_paquet(plan, {}).empty());
  ASSERT_EQ(plan.natifs.size(), 1u);
  EXPECT_EQ(plan.natifs[0].paquet, "g++");
  ASSERT_EQ(plan.absents_depots.size(), 2u);
  EXPECT_EQ(plan.absents_depots[0].paquet, "lib.z");
  EXPECT_EQ(plan.absents_depots[1].paquet, "qt6.9+x");
}

TEST(Verification, RepliFlatpak) {
  const std::vector<Correspondance> liste = {
      {"Lecteur A", "same", {{"natif", "lecteur", "Lecteur"}}, ""},
      {"Lecteur B", "same", {{"natif", "lecteur", "Lecteur"}, {"flatpak", "org.exemple.Lecteur", "Lecteur (Flatpak)"}}, ""},
  };
  for (bool flatpak : {true, false}) {
    FauxVerification f;
    f.reponse("flatpak.info.org.exemple.Lecteur", "Lecteur - Flatpak\n", 0);
    f.reponse("flatpak.info.org.exemple.Deja", "", 0);
    PlanLinux plan;
    plan.distribution = {"Debian", "debian", flatpak};
    plan.natifs = {natif_pour("Lecteur A, Lecteur B", "lecteur", "Lecteur")};
    plan.flatpaks = {appli_pour("Autre", "org.exemple.Deja", "Déjà là"),
                     appli_pour("Autre 2", "org.exemple.Absent", "Absent")};
    auto deja = verifier_paquet(plan, liste);
    if (flatpak) {
      // The moved entry is checked too, after the natives, and found installed.
      EXPECT_EQ(deja, (std::vector<std::string>{"Déjà là", "Lecteur (Flatpak)"}));
      EXPECT_TRUE(plan.absents_depots.empty());
      ASSERT_EQ(plan.flatpaks.size(), 1u);
      EXPECT_EQ(plan.flatpaks[0].cible, "org.exemple.Absent");
      EXPECT_TRUE(f.appele("flatpak|info|org.exemple.Lecteur"));
    } else {
      EXPECT_TRUE(deja.empty());
      ASSERT_EQ(plan.absents_depots.size(), 1u);
      EXPECT_EQ(plan.absents_depots[0].paquet, "lecteur");
      EXPECT_EQ(plan.flatpaks.size(), 2u);
      EXPECT_FALSE(f.appele("flatpak"));
    }
  }
}

TEST(Verification, RepliFlatpakDeplaceLesDeuxNoms) {
  FauxVerification f;
  const std::vector<Correspondance> liste = {
      {"A", "same", {{"natif", "lecteur", "Lecteur"}}, ""},
      {"B", "same", {{"natif", "lecteur", "Lecteur"}, {"flatpak", "org.exemple.Lecteur", "Lecteur"}}, ""},
  };
  PlanLinux plan;
  plan.distribution = {"Debian", "debian", true};
  plan.natifs = {natif_pour("A, B", "lecteur", "Lecteur")};
  EXPECT_TRUE(verifier_paquet(plan, liste).empty());
  ASSERT_EQ(plan.flatpaks.size(), 1u);
  EXPECT_EQ(plan.flatpaks[0], appli_pour("A, B", "org.exemple.Lecteur", "Lecteur"));
}

TEST(Verification, FamilleInconnueNeLanceRien) {
  FauxVerification f;
  PlanLinux plan;
  plan.distribution = {"Nix", "", false};
  plan.natifs = {natif_pour("P", "p", "P")};
  (void)verifier_paquet(plan, {});
  EXPECT_EQ(plan.absents_depots.size(), 1u);
  EXPECT_TRUE(f.faux.appels().empty());
}

TEST(Verification, OutilsAbsents) {
  DossierTemporaire vide;
  VariableTemporaire path("PATH", vide.chemin.string());
  for (const char* famille : {"debian", "fedora", "arch", "suse"}) {
    PlanLinux plan;
    plan.distribution = {"X", famille, true};
    plan.natifs = {natif_pour("P", "p", "P")};
    plan.flatpaks = {appli_pour("Q", "org.exemple.Q", "Q")};
    EXPECT_TRUE(verifier_paquet(plan, {}).empty()) << famille;
    EXPECT_EQ(plan.absents_depots.size(), 1u) << famille;
    EXPECT_EQ(plan.flatpaks.size(), 1u) << famille;
  }
}

TEST(Verification, IdentifiantFlatpakInvalideNonVerifie) {
  FauxVerification f;
  PlanLinux plan;
  plan.distribution = {"X", "debian", true};
  plan.flatpaks = {appli_pour("Q", "--user", "Q")};
  EXPECT_TRUE(verifier_paquet(plan, {}).empty());
  EXPECT_EQ(plan.flatpaks.size(), 1u);
  EXPECT_TRUE(f.faux.appels().empty());
}

// Run as root for a person's home: the applications are installed for that person (flatpak run as them), so
// they are looked for as that person too. An application of theirs is found installed, as on a new restore
// after one that installed it; one of root's is not.
TEST(Verification, FlatpakCherchePourLeProprietaireDeLaMaison) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour chercher pour un autre utilisateur";
  constexpr uid_t marie = 54321;
  DossierTemporaire bin, maison_marie, maison_moi;
  ASSERT_EQ(::chown(maison_marie.chemin.c_str(), marie, 54322), 0);
  // Installed for Marie only.
  ecrire_fichier(bin / "flatpak", "#!/bin/sh\n[ \"$1\" = info ] && [ \"$(id -u)\" = 54321 ] && exit 0\n"
                                  "echo \"error: $2 not installed\" >&2\nexit 1\n");
  fs::permissions(bin / "flatpak", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  VariableTemporaire path("PATH", bin.chemin.string() + ":" + std::getenv("PATH"));
  struct Cas {
    fs::path maison;
    std::vector<std::string> installes;
  };
  const Cas cas[] = {{maison_marie.chemin, {"App"}}, {maison_moi.chemin, {}}, {fs::path(), {}}};
  for (const auto& c : cas) {
    PlanLinux plan;
    plan.distribution = {"X", "debian", true};
    plan.flatpaks = {appli_pour("W", "org.exemple.App", "App")};
    EXPECT_EQ(verifier_paquet(plan, {}, c.maison), c.installes) << c.maison;
    EXPECT_EQ(plan.flatpaks.size(), c.installes.empty() ? 1u : 0u) << c.maison;
  }
}

TEST(Verification, VraiDpkgQuery) {
  // Read-only, on this machine: bash is installed.
  if (!fs::exists("/usr/bin/dpkg-query")) GTEST_SKIP() << "pas de dpkg-query sur cette machine";
  PlanLinux plan;
  plan.distribution = {"Debian", "debian", false};
  plan.natifs = {natif_pour("Bash", "bash", "Bash")};
  EXPECT_EQ(verifier_paquet(plan, {}), std::vector<std::string>{"Bash"});
  EXPECT_TRUE(plan.natifs.empty());
}

}  // namespace
