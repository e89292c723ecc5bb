/*
 * Tests construire_plan_paquets, which sorts the Linux targets matched to each Windows program
 * into the lists of a plan: native packages and the repositories they need, flatpaks, downloads,
 * programs already provided, Wine, web versions, programs with no equivalent and unrecognised
 * programs. It works from a distribution and a JSON table. The table gives per-family package
 * names, programs out of the repositories with an address and a note, and the repositories some
 * families need. Small builders make targets, matches, distributions and expected entries. Other
 * tests cover merging by target through ajouter_nom_unique and a plan over hundreds of thousands
 * of programs.
 */
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "commun/ressources.h"
#include "paquets_linux/plan.h"

namespace {

using json = nlohmann::json;

// A few rows of the package-name table, as the built-in one words them.
const json& table_essai() {
  // The static parses the table once, on the first call, and each test reads that one object. The
  // numeric value under "bizarre" is there to check that a value which is not text is ignored.
  static const json t = json::parse(R"T({
    "_comment": "essai",
    "names": {
      "google-chrome": {"debian": "google-chrome-stable", "fedora": "google-chrome-stable"},
      "handbrake": {"fedora": "HandBrake-gui", "suse": "handbrake-gtk"},
      "code": {"arch": "visual-studio-code-bin"},
      "libreoffice-draw": {"arch": "libreoffice-still", "suse": "libreoffice-draw"},
      "bizarre": {"debian": 12}
    },
    "out_of_repo": {
      "code": {"kind": "vendor", "url": "https://code.visualstudio.com/Download", "note": "Paquet .deb/.rpm officiel qui installe le dépôt Microsoft."},
      "evince": {"kind": "inclus", "url": null, "note": "Visionneuse PDF fournie avec la plupart des bureaux."},
      "google-chrome": {"kind": "vendor", "url": "https://www.google.com/chrome/", "note": "Paquet .deb/.rpm officiel qui installe aussi le dépôt de mises à jour."},
      "zoom": {"kind": "manuel", "url": "https://zoom.us/download", "note": "Paquet .deb ou .rpm officiel."}
    },
    "needs_repo": {
      "steam": {"debian": "dépôt « multiverse » (Ubuntu) ou « non-free » (Debian)", "fedora": "RPM Fusion (non-free)", "arch": "dépôt « multilib »"},
      "vlc": {"fedora": "RPM Fusion (free)"}
    }
  })T");
  return t;
}

// A Cible holds a kind, an id and a label, in that order.
Cible natif_plan(std::string id, std::string label) { return {"natif", std::move(id), std::move(label)}; }
Cible flatpak(std::string id, std::string label) { return {"flatpak", std::move(id), std::move(label)}; }
Cible wine(std::string id, std::string label) { return {"wine", std::move(id), std::move(label)}; }
Cible web(std::string id, std::string label) { return {"web", std::move(id), std::move(label)}; }

// A Correspondance holds the Windows name, the verdict, the targets and a note.
Correspondance prog(std::string nom, std::string verdict, std::vector<Cible> cibles, std::string note = {}) {
  return {std::move(nom), std::move(verdict), std::move(cibles), std::move(note)};
}

// The display name is always "Essai"; only the family and the flatpak flag vary.
DistributionLinux distro(std::string famille, bool flatpak) { return {"Essai", std::move(famille), flatpak}; }

// The Windows name comes first here but goes in fourth place in EntreePlan, after the target, the
// package and the label.
EntreePlan entree(std::string windows, std::string cible, std::string paquet, std::string libelle,
                  std::string adresse = {}, std::string note = {}) {
  return {std::move(cible), std::move(paquet), std::move(libelle), std::move(windows), std::move(adresse),
          std::move(note)};
}

// In the cases, a program out of the repositories goes to flatpaks when flatpak is there and it
// has a Flatpak target; otherwise it goes to downloads with the table's address and note. The
// "inclus" kind goes to programs already provided, and an unknown family cannot take native
// packages. The "wine" verdict takes the first usable target, "web" goes to web versions, "none"
// keeps only the note, "unknown" keeps only the name, and any other verdict adds nothing.
TEST(Plan, UnProgrammeSelonLeSystemeEtSesCibles) {
  const auto chrome = prog("Google Chrome", "same",
                           {natif_plan("google-chrome", "Google Chrome"), flatpak("com.google.Chrome", "Chrome")});
  const auto chrome_seul = prog("Google Chrome", "same", {natif_plan("google-chrome", "Google Chrome")});
  const auto steam = prog("Steam", "same", {natif_plan("steam", "Steam")});
  const auto code = prog("Microsoft Visual Studio Code", "same", {natif_plan("code", "Visual Studio Code")});
  const auto acrobat = prog("Adobe Reader", "equivalent", {natif_plan("evince", "Visionneuse de documents")});
  const auto vlc = prog("VLC media player", "same", {natif_plan("vlc", "VLC")});
  const auto lutris = prog("Battle.net", "wine", {flatpak("net.lutris.Lutris", "Lutris")});
  const auto notepad = prog("Notepad++", "wine", {wine("notepad++", "Notepad++ sous Wine"), web("x.example", "Web")});
  const auto teams = prog("Microsoft Teams", "web", {web("teams.microsoft.com", "Teams sur navigateur")});
  const auto vide = prog("Rien", "same", {});
  const auto zoom = prog("Zoom", "same", {natif_plan("zoom", "Zoom")});

  struct Cas {
    const char* titre;
    Correspondance c;
    DistributionLinux d;
    PlanLinux attendu;
  };
  // Each expected plan starts with only the distribution, and each case fills just the lists it
  // expects. EXPECT_EQ compares whole plans, so any entry in another list makes the case fail.
  auto plan = [](DistributionLinux d) {
    PlanLinux p;
    p.distribution = d;
    return p;
  };
  std::vector<Cas> cas;
  {
    auto p = plan(distro("debian", true));
    p.flatpaks = {entree("Google Chrome", "com.google.Chrome", "", "Chrome")};
    cas.push_back({"chrome hors dépôts, flatpak présent", chrome, p.distribution, p});
  }
  {
    auto p = plan(distro("debian", false));
    p.a_telecharger = {entree("Google Chrome", "google-chrome", "", "Google Chrome", "https://www.google.com/chrome/",
                              "Paquet .deb/.rpm officiel qui installe aussi le dépôt de mises à jour.")};
    cas.push_back({"chrome hors dépôts sans flatpak", chrome, p.distribution, p});
    cas.push_back({"chrome sans cible flatpak", chrome_seul, p.distribution, p});
  }
  {
    auto p = plan(distro("fedora", true));
    p.natifs = {entree("Steam", "steam", "steam", "Steam")};
    // Fedora has a needs_repo row for steam, so the repository goes with the package.
    p.depots_requis = {{"steam", "RPM Fusion (non-free)"}};
    cas.push_back({"steam sur fedora", steam, p.distribution, p});
  }
  {
    auto p = plan(distro("suse", true));
    p.natifs = {entree("Steam", "steam", "steam", "Steam")};  // no repository for that family
    cas.push_back({"steam sur suse", steam, p.distribution, p});
  }
  {
    auto p = plan(distro("arch", true));
    // The out_of_repo row for code wins over the arch package name in names: the program becomes a
    // download with the vendor's address.
    p.a_telecharger = {entree("Microsoft Visual Studio Code", "code", "", "Visual Studio Code",
                              "https://code.visualstudio.com/Download",
                              "Paquet .deb/.rpm officiel qui installe le dépôt Microsoft.")};
    cas.push_back({"code hors dépôts sur arch", code, p.distribution, p});
  }
  {
    auto p = plan(distro("debian", true));
    p.deja_fournis = {entree("Adobe Reader", "evince", "", "Visionneuse de documents", "",
                             "Visionneuse PDF fournie avec la plupart des bureaux.")};
    cas.push_back({"evince inclus", acrobat, p.distribution, p});
  }
  {
    auto p = plan(distro("", true));
    // There is no out_of_repo row for vlc, so the download has no address or note. Flatpak is
    // present, but the program has no Flatpak target.
    p.a_telecharger = {entree("VLC media player", "vlc", "", "VLC")};
    cas.push_back({"famille inconnue, cible sans ligne", vlc, p.distribution, p});
  }
  {
    auto p = plan(distro("", true));
    p.flatpaks = {entree("Google Chrome", "com.google.Chrome", "", "Chrome")};
    cas.push_back({"famille inconnue avec flatpak", chrome, p.distribution, p});
  }
  {
    auto p = plan(distro("", false));
    p.a_telecharger = {entree("Zoom", "zoom", "", "Zoom", "https://zoom.us/download", "Paquet .deb ou .rpm officiel.")};
    cas.push_back({"famille inconnue, cible manuelle", zoom, p.distribution, p});
  }
  {
    auto p = plan(distro("debian", false));
    // With only a Flatpak target and no flatpak, the download carries the shared note
    // note_flatpak_absent and no address.
    p.a_telecharger = {entree("Battle.net", "net.lutris.Lutris", "", "Lutris", "", std::string(note_flatpak_absent))};
    cas.push_back({"flatpak seul sans flatpak", lutris, p.distribution, p});
  }
  {
    auto p = plan(distro("debian", true));
    p.flatpaks = {entree("Battle.net", "net.lutris.Lutris", "", "Lutris")};
    cas.push_back({"flatpak seul avec flatpak", lutris, p.distribution, p});
  }
  {
    auto p = plan(distro("debian", true));
    p.avec_wine = {entree("Notepad++", "notepad++", "", "Notepad++ sous Wine")};
    cas.push_back({"wine avant web", notepad, p.distribution, p});
  }
  {
    auto p = plan(distro("fedora", true));
    p.version_web = {entree("Microsoft Teams", "teams.microsoft.com", "", "Teams sur navigateur")};
    cas.push_back({"web", teams, p.distribution, p});
  }
  {
    auto p = plan(distro("debian", true));
    cas.push_back({"same sans cible", vide, p.distribution, p});
  }
  {
    auto p = plan(distro("debian", true));
    // A "none" verdict ignores its targets (GIMP here): the entry keeps only the Windows name and
    // the note.
    p.sans_equivalent = {entree("Sage 100", "", "", "", "", "Logiciel de gestion.")};
    cas.push_back(
        {"none", prog("Sage 100", "none", {natif_plan("gimp", "GIMP")}, "Logiciel de gestion."), p.distribution, p});
  }
  {
    auto p = plan(distro("debian", true));
    p.non_reconnus = {"Outil Maison"};
    cas.push_back({"unknown", prog("Outil Maison", "unknown", {}), p.distribution, p});
  }
  {
    auto p = plan(distro("debian", true));
    cas.push_back({"autre verdict sans cible", prog("X", "bizarre", {}), p.distribution, p});
  }
  for (const auto& c : cas) {
    // Each case is run alone, as a one-element list.
    auto p = construire_plan_paquets({c.c}, c.d, table_essai());
    EXPECT_EQ(p, c.attendu) << c.titre;
  }
}

// The package is names[id][family]. The id itself is used when the family has no row (handbrake on
// debian) or when the value is not text.
TEST(Plan, NomDuPaquetParFamille) {
  struct Cas {
    Cible cible;
    const char* famille;
    const char* paquet;
  };
  const Cas cas[] = {
      {natif_plan("handbrake", "HandBrake"), "fedora", "HandBrake-gui"},
      {natif_plan("handbrake", "HandBrake"), "suse", "handbrake-gtk"},
      {natif_plan("handbrake", "HandBrake"), "debian", "handbrake"},
      {natif_plan("libreoffice-draw", "Draw"), "arch", "libreoffice-still"},
      {natif_plan("bizarre", "B"), "debian", "bizarre"},  // a value that is not a text keeps the id
  };
  for (const auto& c : cas) {
    auto p = construire_plan_paquets({prog("P", "same", {c.cible})}, distro(c.famille, false), table_essai());
    ASSERT_EQ(p.natifs.size(), 1u) << c.paquet;
    EXPECT_EQ(p.natifs[0].paquet, c.paquet);
  }
}

TEST(Plan, PremiereCibleNativeDansLesDepots) {
  // code is out of the repositories, codium is not: the second native target is the package.
  auto p = construire_plan_paquets(
      {prog("VS Code", "same", {natif_plan("code", "Visual Studio Code"), natif_plan("codium", "VSCodium")})},
      distro("debian", true), table_essai());
  ASSERT_EQ(p.natifs.size(), 1u);
  // The entry keeps the Windows name of the program with the id and label of the second target.
  EXPECT_EQ(p.natifs[0], entree("VS Code", "codium", "codium", "VSCodium"));
}

// Native entries with the same target merge: the Windows names are joined with ", " in first-seen
// order, a name already there is not added twice, and the first entry's label ("Okular", not
// "Okular bis") stays. The two Steam entries give a single needed repository.
TEST(Plan, FusionDesNomsWindows) {
  std::vector<Correspondance> liste = {
      prog("Adobe Acrobat Pro", "equivalent", {natif_plan("okular", "Okular")}),
      prog("Adobe Reader", "equivalent", {natif_plan("okular", "Okular bis")}),
      prog("Adobe Reader", "equivalent", {natif_plan("okular", "Okular")}),
      prog("Steam", "same", {natif_plan("steam", "Steam")}),
      prog("Steam (ancien)", "same", {natif_plan("steam", "Steam")}),
      prog("Sage", "none", {}, "n1"),
      prog("Sage", "none", {}, "n2"),
  };
  auto p = construire_plan_paquets(liste, distro("debian", true), table_essai());
  ASSERT_EQ(p.natifs.size(), 2u);
  EXPECT_EQ(p.natifs[0], entree("Adobe Acrobat Pro, Adobe Reader", "okular", "okular", "Okular"));
  EXPECT_EQ(p.natifs[1].windows, "Steam, Steam (ancien)");
  ASSERT_EQ(p.depots_requis.size(), 1u);
  EXPECT_EQ(p.depots_requis[0].depot, "dépôt « multiverse » (Ubuntu) ou « non-free » (Debian)");
  EXPECT_EQ(p.sans_equivalent.size(), 2u);  // no merging in that list
}

// Entries match on the target, compared exactly. "A" is not one of the names in "A B", so it is
// added, giving "A B, A"; repeats of "A B" or "A" add nothing. Package and label stay those of the
// first entry. Target "X" differs from "x", so it starts a second entry.
TEST(Plan, AjouterNomUnique) {
  std::vector<EntreePlan> l;
  ajouter_nom_unique(l, entree("A B", "x", "px", "X"));
  ajouter_nom_unique(l, entree("A", "x", "autre", "Autre"));
  ajouter_nom_unique(l, entree("A B", "x", "", ""));
  ajouter_nom_unique(l, entree("A", "x", "", ""));
  ajouter_nom_unique(l, entree("C", "X", "", ""));  // case matters
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], entree("A B, A", "x", "px", "X"));
  EXPECT_EQ(l[1].cible, "X");
}

// A crafted audit of a migration folder may list hundreds of thousands of programs in a few megabytes:
// its plan is made in the time of the list, an entry never looked for among all those before it, nor a
// name among all the names merged into it.
TEST(Plan, GrandeListeDeProgrammes) {
  // 200000 programs each get their own package, then the same 200000 are sent twice to "commun": n
  // distinct entries plus one merged entry.
  constexpr std::size_t n = 200000;
  std::vector<Correspondance> liste;
  for (std::size_t i = 0; i < n; ++i)
    liste.push_back(prog(fmt::format("Programme {}", i), "same", {natif_plan(fmt::format("p{}", i), "P")}));
  // Then all of them again for one shared package, twice: the second time merges nothing.
  for (int tour = 0; tour < 2; ++tour)
    for (std::size_t i = 0; i < n; ++i)
      liste.push_back(prog(fmt::format("Programme {}", i), "same", {natif_plan("commun", "Commun")}));
  liste.push_back(prog("Programme 7, Programme 8", "same", {natif_plan("commun", "Commun")}));
  liste.push_back(prog("Programme 7", "same", {natif_plan("p8", "P")}));

  const auto p = construire_plan_paquets(liste, distro("debian", true), table_essai());
  // Entries keep first-seen order, so p0 … p199999 come first and "commun" is last, at index n.
  ASSERT_EQ(p.natifs.size(), n + 1);
  EXPECT_EQ(p.natifs[n - 1], entree(fmt::format("Programme {}", n - 1), fmt::format("p{}", n - 1),
                                    fmt::format("p{}", n - 1), "P"));
  // "Programme 7" joins p8's entry, which sits at index 8, after its first name.
  EXPECT_EQ(p.natifs[8].windows, "Programme 8, Programme 7");
  std::string tous;
  // The expected names of "commun": all n names once, joined with ", " in order.
  for (std::size_t i = 0; i < n; ++i) tous += fmt::format("{}Programme {}", i ? ", " : "", i);
  // A name that holds ", " is never one of the merged names: it is added.
  EXPECT_EQ(p.natifs[n], entree(tous + ", Programme 7, Programme 8", "commun", "commun", "Commun"));
}

TEST(Plan, TableVideOuInvalide) {
  // Without a table every native target is in the repositories under its own name.
  auto p = construire_plan_paquets({prog("Chrome", "same", {natif_plan("google-chrome", "Chrome")})},
                                   distro("debian", true), json());
  ASSERT_EQ(p.natifs.size(), 1u);
  EXPECT_EQ(p.natifs[0].paquet, "google-chrome");
}

// The whole path runs from os-release text to plan. Debian and arch keep the handbrake id, while
// fedora and suse take the mapped names. Office takes its first target, libreoffice, whenever
// natives are possible, so ONLYOFFICE is not used. On nixos, which has no family, natives become
// downloads, unless flatpak is there and the program has a Flatpak target.
TEST(Plan, PlanParFamilleDepuisOsRelease) {
  const std::vector<Correspondance> liste = {
      prog("Mozilla Firefox", "same", {natif_plan("firefox", "Firefox")}),
      prog("HandBrake", "same", {natif_plan("handbrake", "HandBrake")}),
      prog("Microsoft Office", "equivalent",
           {natif_plan("libreoffice", "LibreOffice"), flatpak("org.onlyoffice.desktopeditors", "ONLYOFFICE")}),
      prog("Battle.net", "wine", {flatpak("net.lutris.Lutris", "Lutris")}),
  };
  struct Cas {
    const char* os_release;
    bool flatpak;
    // Native entries are compared by package name, the others by target id, because the package
    // field of the others is empty.
    std::vector<std::string> paquets;  // natifs
    std::vector<std::string> flatpaks;
    std::vector<std::string> a_telecharger;
  };
  const Cas cas[] = {
      {"ID=debian\n", true, {"firefox", "handbrake", "libreoffice"}, {"net.lutris.Lutris"}, {}},
      {"ID=fedora\n", false, {"firefox", "HandBrake-gui", "libreoffice"}, {}, {"net.lutris.Lutris"}},
      {"ID=arch\n", true, {"firefox", "handbrake", "libreoffice"}, {"net.lutris.Lutris"}, {}},
      {"ID=opensuse-leap\n", false, {"firefox", "handbrake-gtk", "libreoffice"}, {}, {"net.lutris.Lutris"}},
      {"ID=nixos\n", true, {}, {"org.onlyoffice.desktopeditors", "net.lutris.Lutris"}, {"firefox", "handbrake"}},
      {"ID=nixos\n", false, {}, {}, {"firefox", "handbrake", "libreoffice", "net.lutris.Lutris"}},
  };
  for (const auto& c : cas) {
    auto p = construire_plan_paquets(liste, distribution_os_release(c.os_release, c.flatpak), table_essai());
    std::vector<std::string> natifs, flatpaks, a_telecharger;
    for (const auto& e : p.natifs) natifs.push_back(e.paquet);
    for (const auto& e : p.flatpaks) flatpaks.push_back(e.cible);
    for (const auto& e : p.a_telecharger) a_telecharger.push_back(e.cible);
    EXPECT_EQ(natifs, c.paquets) << c.os_release << c.flatpak;
    EXPECT_EQ(flatpaks, c.flatpaks) << c.os_release << c.flatpak;
    EXPECT_EQ(a_telecharger, c.a_telecharger) << c.os_release << c.flatpak;
  }
}

}  // namespace
