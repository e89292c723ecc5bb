#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "paquets_linux/restauration_linux.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using kvt_test::DossierTemporaire;
using kvt_test::ecrire_fichier;
using kvt_test::FauxProgrammes;
using kvt_test::VariableTemporaire;

EntreePlan natif(std::string paquet, std::string libelle) { return {paquet, paquet, std::move(libelle), "W", {}, {}}; }
EntreePlan appli(std::string id, std::string libelle) { return {std::move(id), {}, std::move(libelle), "W", {}, {}}; }

ResultatLogiciel res(std::string nom, std::string id, std::string source, std::uint8_t statut, std::string detail = {}) {
  return {std::move(nom), std::move(id), {}, std::move(source), statut, std::move(detail)};
}

TEST(RestaurationLinux, MarqueursDeLaSortiePrivilegiee) {
  const std::vector<EntreePlan> gardes = {natif("vlc", "VLC"), natif("vlc-plugin-base", "Greffons VLC")};
  struct Cas {
    const char* titre;
    ResultatCommande reponse;
    std::vector<std::pair<int, std::string>> attendus;  // (statut, detail) per package
  };
  const std::string longue = std::string(95, 'x') + "éàçùô" + "suite coupée";
  const Cas cas[] = {
      {"ok puis échec", {"@@OK vlc\n@@ECHEC vlc-plugin-base\n", 0, ""}, {{0, ""}, {2, "le gestionnaire de paquets a refusé"}}},
      {"préfixe d'un autre nom", {"@@OK vlc-plugin-base\n@@ECHEC vlc\n", 0, ""}, {{2, "le gestionnaire de paquets a refusé"}, {0, ""}}},
      {"dernier sans saut de ligne", {"@@OK vlc\n@@OK vlc-plugin-base  \r\n", 0, ""}, {{0, ""}, {0, ""}}},
      {"fin sans saut de ligne", {"@@ECHEC vlc\n@@OK vlc-plugin-base", 0, ""}, {{2, "le gestionnaire de paquets a refusé"}, {0, ""}}},
      {"mot de passe refusé", {"", 126, "Error executing command as another user: Not authorized\n"},
       {{2, "mot de passe administrateur refusé"}, {2, "mot de passe administrateur refusé"}}},
      {"127 après un premier paquet", {"@@OK vlc\n", 127, ""}, {{0, ""}, {2, "mot de passe administrateur refusé"}}},
      {"délai dépassé", {"@@OK vlc\n", -2, "Reading package lists...\r\ndélai dépassé\n"}, {{0, ""}, {2, "délai dépassé"}}},
      {"échec marqué avant le délai", {"@@ECHEC vlc-plugin-base\n", -2, "délai dépassé"},
       {{2, "délai dépassé"}, {2, "le gestionnaire de paquets a refusé"}}},
      {"rien sur les sorties", {"", 1, " \n"}, {{2, "non lancé"}, {2, "non lancé"}}},
      {"dernière ligne coupée à 100 caractères", {"", 1, "début\n  " + longue + "\r\n"},
       {{2, std::string(95, 'x') + "éàçùô"}, {2, std::string(95, 'x') + "éàçùô"}}},
  };
  for (const auto& c : cas) {
    auto r = resultats_natifs(gardes, "debian", c.reponse);
    ASSERT_EQ(r.size(), 2u) << c.titre;
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(r[i].statut, c.attendus[i].first) << c.titre << " " << i;
      EXPECT_EQ(r[i].detail, c.attendus[i].second) << c.titre << " " << i;
      EXPECT_EQ(r[i].source, "apt");
      EXPECT_EQ(r[i].id, gardes[i].paquet);
      EXPECT_EQ(r[i].nom, gardes[i].libelle);
    }
  }
}

TEST(RestaurationLinux, ReponseDeFlatpak) {
  const auto e = appli("org.exemple.App", "App");
  struct Cas {
    ResultatCommande reponse;
    int statut;
    std::string detail;
  };
  const Cas cas[] = {
      {{"Installing…\n", 0, ""}, 0, ""},
      {{"", 1, "error: org.exemple.App/x86_64/stable already installed\n"}, 1, ""},
      {{"Skipping: already installed", 1, ""}, 1, ""},
      {{"Looking for matches…\n", 1, "error: Nothing matches org.exemple.App in remote flathub\n"}, 2,
       "error: Nothing matches org.exemple.App in remote flathub"},
      {{"", 1, ""}, 2, ""},
      {{"", -1, "No such file or directory (os error 2)"}, 2, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cas) {
    auto r = resultat_flatpak(e, c.reponse);
    EXPECT_EQ(r, res("App", "org.exemple.App", "flatpak", c.statut, c.detail)) << c.reponse.erreur;
  }
}

TEST(RestaurationLinux, ScriptsConstantsParFamille) {
  // dnf 5 refuses "--": the name alone, which never begins with "-".
  for (const char* famille : {"debian", "fedora", "arch", "suse"}) {
    auto s = script_privilegie(famille);
    ASSERT_TRUE(s) << famille;
    EXPECT_NE(s->find("for p in \"$@\"; do if "), std::string::npos);
    const std::string fin = std::string(famille) == "fedora" ? " -q \"$p\"" : " -- \"$p\"";
    EXPECT_NE(s->find(fin + " >/dev/null 2>&1; then echo \"@@OK $p\"; else echo \"@@ECHEC $p\"; fi; done"),
              std::string::npos)
        << famille;
  }
  EXPECT_EQ(*script_privilegie("fedora"),
            "true >/dev/null 2>&1; for p in \"$@\"; do if dnf install -y -q \"$p\" >/dev/null 2>&1; then echo "
            "\"@@OK $p\"; else echo \"@@ECHEC $p\"; fi; done");
  EXPECT_EQ(*script_privilegie("debian"),
            "apt-get update -q >/dev/null 2>&1; for p in \"$@\"; do if DEBIAN_FRONTEND=noninteractive apt-get install "
            "-o APT::Cmd::Pattern-Only=true -y -q --no-remove -- \"$p\" >/dev/null 2>&1; then echo \"@@OK $p\"; else echo \"@@ECHEC $p\"; fi; done");
  EXPECT_FALSE(script_privilegie(""));
  EXPECT_FALSE(script_privilegie("gentoo"));
  EXPECT_EQ(source_famille("suse"), "zypper");
  EXPECT_EQ(source_famille("arch"), "pacman");
  EXPECT_EQ(source_famille("fedora"), "dnf");
  EXPECT_EQ(source_famille("nix"), "?");
}

// The data restore stand-in: the record it returns, and what it saw of the progress.
struct BilanEssai {
  std::string contenu;
  std::optional<PlanLinux> plan_paquets;
};

struct Essai {
  std::vector<EntreePlan> natifs;
  std::vector<EntreePlan> flatpaks;
  PlanLinux plan;
  fs::path maison;
  bool annuler_donnees = false;
  // Outcome.
  ProgressionPartagee progression = std::make_shared<Progression>();
  std::shared_ptr<EmplacementRestaurationLinux<BilanEssai>> emplacement =
      std::make_shared<EmplacementRestaurationLinux<BilanEssai>>();
  bool donnees_lancees = false;
  std::uint64_t total_vu = 0;
  bool en_elements_vu = true;
  std::string etape_vue, detail_vu;

  void lancer() {
    progression->etape.ecrire("avant");
    progression->en_elements.store(true);
    progression->total.store(99);
    PhaseDonneesLinux<BilanEssai> donnees{
        [] { return std::uint64_t{4242}; },
        [this](Progression& p) -> std::optional<BilanEssai> {
          donnees_lancees = true;
          total_vu = p.total.load();
          en_elements_vu = p.en_elements.load();
          etape_vue = p.etape.lire();
          detail_vu = p.detail.lire();
          if (annuler_donnees) return std::nullopt;
          return BilanEssai{"copié", std::nullopt};
        },
        maison};
    std::thread t(tache_restauration_linux<BilanEssai>, natifs, flatpaks, plan, donnees, progression, emplacement);
    t.join();
    ASSERT_TRUE(progression->termine.load());
    ASSERT_TRUE(donnees_lancees);
    EXPECT_EQ(total_vu, 4242u);
    EXPECT_FALSE(en_elements_vu);
  }
  std::vector<ResultatLogiciel> resultats() {
    auto issue = emplacement->lire();
    if (!issue) {
      ADD_FAILURE() << "emplacement vide";
      return {};
    }
    auto* paire = std::get_if<0>(&*issue);
    if (!paire) {
      ADD_FAILURE() << "annulé : " << std::get<1>(*issue);
      return {};
    }
    EXPECT_EQ(paire->first.contenu, "copié");
    EXPECT_EQ(paire->first.plan_paquets, plan);
    EXPECT_FALSE(progression->issue.lire());
    return paire->second;
  }
};

struct Faux {
  FauxProgrammes faux;
  DossierTemporaire sorties;
  VariableTemporaire var{"KVT_FAUX_SORTIES", sorties.chemin.string()};
  void fichier(const std::string& nom, const std::string& contenu) { ecrire_fichier(sorties / nom, contenu); }
};

PlanLinux plan_famille(std::string famille) {
  PlanLinux p;
  p.distribution = {"Essai", std::move(famille), true};
  p.non_reconnus = {"Outil"};
  return p;
}

TEST(RestaurationLinux, TacheDebianNatifsPuisFlatpak) {
  Faux f;
  f.fichier("apt-get.install.vlc-plugin-base.code", "100");
  f.fichier("flatpak.install.net.lutris.Lutris.err", "error: net.lutris.Lutris/x86_64/stable already installed\n");
  f.fichier("flatpak.install.net.lutris.Lutris.code", "1");
  f.fichier("flatpak.install.org.exemple.Casse.err", "Looking for matches…\nerror: Nothing matches org.exemple.Casse\n");
  f.fichier("flatpak.install.org.exemple.Casse.code", "1");
  Essai e;
  e.plan = plan_famille("debian");
  e.natifs = {natif("vlc", "VLC"), natif("vlc player", "Piège"), natif("vlc-plugin-base", "Greffons VLC")};
  e.flatpaks = {appli("org.onlyoffice.desktopeditors", "ONLYOFFICE"), appli("net.lutris.Lutris", "Lutris"),
                appli("--user", "Piège Flatpak"), appli("org.exemple.Casse", "Cassé")};
  e.lancer();
  EXPECT_EQ(e.resultats(), (std::vector<ResultatLogiciel>{
                               res("VLC", "vlc", "apt", 0),
                               res("Greffons VLC", "vlc-plugin-base", "apt", 2, "le gestionnaire de paquets a refusé"),
                               res("ONLYOFFICE", "org.onlyoffice.desktopeditors", "flatpak", 0),
                               res("Lutris", "net.lutris.Lutris", "flatpak", 1),
                               res("Cassé", "org.exemple.Casse", "flatpak", 2, "error: Nothing matches org.exemple.Casse"),
                           }));
  EXPECT_EQ(e.etape_vue, "Installation de 7 logiciel(s)");
  EXPECT_EQ(e.detail_vu, "Flatpak : Cassé (3 sur 3)");
  auto appels = f.faux.appels();
  ASSERT_FALSE(appels.empty());
  // The privileged line holds its own time-out (the runner cannot kill what runs as root).
  EXPECT_EQ(appels[0],
            "pkexec|/usr/bin/timeout|--kill-after=10|3600|/bin/sh|-c|" + *script_privilegie("debian") +
                "|sh|vlc|vlc-plugin-base");
  const std::vector<std::string> attendus = {
      "apt-get|update|-q",
      "apt-get|install|-o|APT::Cmd::Pattern-Only=true|-y|-q|--no-remove|--|vlc",
      "apt-get|install|-o|APT::Cmd::Pattern-Only=true|-y|-q|--no-remove|--|vlc-plugin-base",
      "flatpak|remote-add|--user|--if-not-exists|flathub|https://dl.flathub.org/repo/flathub.flatpakrepo",
      "flatpak|install|--user|-y|--noninteractive|--|flathub|org.onlyoffice.desktopeditors",
      "flatpak|install|--user|-y|--noninteractive|--|flathub|net.lutris.Lutris",
      "flatpak|install|--user|-y|--noninteractive|--|flathub|org.exemple.Casse",
  };
  EXPECT_EQ(std::vector<std::string>(appels.begin() + 1, appels.end()), attendus);
}

TEST(RestaurationLinux, DetailDuNombreDePaquets) {
  // The invalid name counts in the step text only; the detail is replaced later by the Flatpak step, so
  // the run has natives only.
  Faux f;
  Essai e;
  e.plan = plan_famille("fedora");
  e.natifs = {natif("vlc", "VLC"), natif("a;b", "X"), natif("mpv", "mpv")};
  e.lancer();
  EXPECT_EQ(e.etape_vue, "Installation de 3 logiciel(s)");
  EXPECT_EQ(e.detail_vu, "2 paquet(s) : mot de passe administrateur demandé…");
  EXPECT_EQ(e.resultats(), (std::vector<ResultatLogiciel>{res("VLC", "vlc", "dnf", 0), res("mpv", "mpv", "dnf", 0)}));
  auto appels = f.faux.appels();
  EXPECT_NE(std::find(appels.begin(), appels.end(), "dnf|install|-y|-q|mpv"), appels.end());
}

// Each family's tool as it reads its arguments: dnf 5 (Fedora 41 and later) refuses "--", so a package is
// given to it without; the others take "--" before the name.
TEST(RestaurationLinux, UnPaquetInstalleParFamille) {
  struct Cas {
    const char* famille;
    const char* source;
    const char* installation;  // log line of the install
  };
  const Cas cas[] = {
      {"debian", "apt", "apt-get|install|-o|APT::Cmd::Pattern-Only=true|-y|-q|--no-remove|--|vlc"},
      {"fedora", "dnf", "dnf|install|-y|-q|vlc"},
      {"arch", "pacman", "pacman|-S|--needed|--noconfirm|--|vlc"},
      {"suse", "zypper", "zypper|--non-interactive|install|--|vlc"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.famille);
    Faux f;
    Essai e;
    e.plan = plan_famille(c.famille);
    e.natifs = {natif("vlc", "VLC")};
    e.lancer();
    EXPECT_EQ(e.resultats(), (std::vector<ResultatLogiciel>{res("VLC", "vlc", c.source, 0)}));
    const auto appels = f.faux.appels();
    EXPECT_NE(std::find(appels.begin(), appels.end(), c.installation), appels.end());
  }
}

TEST(RestaurationLinux, MotDePasseRefuse) {
  Faux f;
  f.fichier("pkexec.code", "126");
  Essai e;
  e.plan = plan_famille("arch");
  e.natifs = {natif("vlc", "VLC"), natif("gimp", "GIMP")};
  e.flatpaks = {appli("org.exemple.App", "App")};
  e.lancer();
  EXPECT_EQ(e.resultats(), (std::vector<ResultatLogiciel>{
                               res("VLC", "vlc", "pacman", 2, "mot de passe administrateur refusé"),
                               res("GIMP", "gimp", "pacman", 2, "mot de passe administrateur refusé"),
                               res("App", "org.exemple.App", "flatpak", 0),
                           }));
}

TEST(RestaurationLinux, RienDeCoche) {
  Faux f;
  Essai e;
  e.plan = plan_famille("debian");
  e.lancer();
  EXPECT_TRUE(e.resultats().empty());
  EXPECT_EQ(e.etape_vue, "avant");
  EXPECT_TRUE(f.faux.appels().empty());
}

TEST(RestaurationLinux, FamilleInconnue) {
  Faux f;
  Essai e;
  e.plan = plan_famille("");
  e.natifs = {natif("vlc", "VLC")};
  e.lancer();
  EXPECT_EQ(e.resultats(), (std::vector<ResultatLogiciel>{res("VLC", "vlc", "?", 2, "gestionnaire de paquets inconnu")}));
  EXPECT_TRUE(f.faux.appels().empty());
}

TEST(RestaurationLinux, AnnulationPendantLesDonnees) {
  Faux f;
  Essai e;
  e.plan = plan_famille("suse");
  e.natifs = {natif("vlc", "VLC")};
  e.annuler_donnees = true;
  e.lancer();
  auto issue = e.emplacement->lire();
  ASSERT_TRUE(issue);
  ASSERT_EQ(issue->index(), 1u);
  EXPECT_EQ(std::get<1>(*issue), "Restauration annulée (les éléments déjà copiés restent en place).");
  EXPECT_EQ(e.progression->issue.lire(), std::optional<std::string>(std::string(texte_restauration_annulee)));
  auto appels = f.faux.appels();
  EXPECT_NE(std::find(appels.begin(), appels.end(), "zypper|--non-interactive|install|--|vlc"), appels.end());
}

TEST(RestaurationLinux, OutilsAbsents) {
  // Only the fake pkexec and the few commands it needs: the package manager is missing.
  FauxProgrammes faux;
  DossierTemporaire bin;
  fs::create_symlink(kvt_test::dossier_faux() / "pkexec", bin / "pkexec");
  fs::create_symlink(kvt_test::dossier_faux() / "_journal.sh", bin / "_journal.sh");
  for (const char* outil : {"sh", "dirname", "basename", "cat", "timeout"})
    fs::create_symlink(fs::path("/usr/bin") / outil, bin / outil);
  VariableTemporaire path("PATH", bin.chemin.string());
  Essai e;
  e.plan = plan_famille("debian");
  e.natifs = {natif("vlc", "VLC")};
  e.flatpaks = {appli("org.exemple.App", "App")};
  e.lancer();
  auto r = e.resultats();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], res("VLC", "vlc", "apt", 2, "le gestionnaire de paquets a refusé"));
  EXPECT_EQ(r[1].statut, 2);  // flatpak cannot be started: its start failure
  EXPECT_FALSE(r[1].detail.empty());

  // Without pkexec either: nothing starts.
  VariableTemporaire vide("PATH", (bin / "rien").string());
  Essai e2;
  e2.plan = plan_famille("debian");
  e2.natifs = {natif("vlc", "VLC")};
  e2.lancer();
  auto r2 = e2.resultats();
  ASSERT_EQ(r2.size(), 1u);
  EXPECT_EQ(r2[0].statut, 2);
  EXPECT_FALSE(r2[0].detail.empty());
  EXPECT_NE(r2[0].detail, "le gestionnaire de paquets a refusé");
}


// A migration folder whose saved audit names the native package "lib.z": apt takes a name that no package
// has and that holds '.' or '+' for a regular expression, and would install, as root, every package it
// matches. Each name must reach apt-get as a package name and nothing else.
TEST(RestaurationLinux, NomDePaquetJamaisPrisPourUneExpressionParApt) {
  DossierTemporaire d;
  ecrire_fichier(d / "reglages/audit-linux.json",
                 R"({"logiciels": [{"windows": "Mozilla Firefox", "verdict": "same",
                      "cibles": [["natif", "lib.z", "Firefox"]], "note": ""}]})");
  const PlanLinux plan = construire_plan_paquets(plan_linux(d.chemin), DistributionLinux{"Debian", "debian", false});
  ASSERT_EQ(plan.natifs.size(), 1u);
  ASSERT_EQ(plan.natifs[0].paquet, "lib.z");

  Faux f;
  Progression progression;
  const auto r = installer_logiciels_linux(plan.natifs, {}, "debian", progression);
  ASSERT_EQ(r.size(), 1u);
  std::vector<std::string> installations;
  for (const auto& a : f.faux.appels())
    if (a.starts_with("apt-get|install|")) installations.push_back(a);
  ASSERT_EQ(installations.size(), 1u);
  EXPECT_EQ(installations[0], "apt-get|install|-o|APT::Cmd::Pattern-Only=true|-y|-q|--no-remove|--|lib.z");
}

// Run as root for a person's home: the Flathub applications are installed for that person, by flatpak run
// as them in their home (as root, "--user" fills root's home and the person never sees the applications).
// A home of the program's user keeps the program's identity and HOME.
TEST(RestaurationLinux, FlatpakInstallePourLeProprietaireDeLaMaison) {
  if (::geteuid() != 0) GTEST_SKIP() << "il faut être root pour installer pour un autre utilisateur";
  constexpr uid_t marie = 54321;
  constexpr gid_t groupe = 54322;
  DossierTemporaire bin, traces, maison_marie, maison_moi;
  ASSERT_EQ(::chown(maison_marie.chemin.c_str(), marie, groupe), 0);
  fs::permissions(traces.chemin, fs::perms::all);
  // Who runs it, with which groups, HOME, working folder and data folder, and its arguments.
  ecrire_fichier(bin / "flatpak", "#!/bin/sh\necho \"$(id -u) $(id -G) $HOME $(pwd) [${XDG_DATA_HOME-}] $*\" >> "
                                  "\"$KVT_TRACES/flatpak.log\"\n");
  fs::permissions(bin / "flatpak", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                       fs::perms::group_read | fs::perms::others_read);
  VariableTemporaire var_traces("KVT_TRACES", traces.chemin.string());
  VariableTemporaire path("PATH", bin.chemin.string() + ":" + std::getenv("PATH"));
  // The program's user's own data folder is not the home owner's.
  VariableTemporaire donnees("XDG_DATA_HOME", "/root/.local/share");
  const std::string home_moi = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string moi = std::to_string(::geteuid()) + " ";

  struct Cas {
    fs::path maison;
    std::string qui;   // "uid groups"
    std::string home;
    std::string dossier;  // working folder, empty: not looked at
    std::string xdg;
  };
  const Cas cas[] = {
      {maison_marie.chemin, "54321 54322", maison_marie.chemin.string(), maison_marie.chemin.string(), "[]"},
      {maison_moi.chemin, "", home_moi, "", "[/root/.local/share]"},
  };
  for (const auto& c : cas) {
    fs::remove(traces / "flatpak.log");
    Essai e;
    e.plan = plan_famille("debian");
    e.flatpaks = {appli("org.exemple.App", "App")};
    e.maison = c.maison;
    e.lancer();
    EXPECT_EQ(e.resultats(), (std::vector<ResultatLogiciel>{res("App", "org.exemple.App", "flatpak", 0)}));
    std::vector<std::string> lignes;
    std::ifstream f(traces / "flatpak.log");
    for (std::string l; std::getline(f, l);) lignes.push_back(l);
    ASSERT_EQ(lignes.size(), 2u) << c.maison;
    for (const auto& l : lignes) {
      if (!c.qui.empty())
        EXPECT_TRUE(l.starts_with(c.qui + " " + c.home + " " + c.dossier + " ")) << l;
      else
        EXPECT_TRUE(l.starts_with(moi)) << l;
      EXPECT_NE(l.find(" " + c.home + " "), std::string::npos) << l;
      EXPECT_NE(l.find(" " + c.xdg + " "), std::string::npos) << l;
    }
    EXPECT_TRUE(lignes[0].ends_with("remote-add --user --if-not-exists flathub " + std::string(adresse_flathub)))
        << lignes[0];
    EXPECT_TRUE(lignes[1].ends_with("install --user -y --noninteractive -- flathub org.exemple.App")) << lignes[1];
  }
}

}  // namespace
