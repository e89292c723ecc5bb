#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "paquets_linux/plan.h"
#include "support/support.h"

namespace {

std::vector<std::string> cibles(const std::vector<EntreePlan>& l) {
  std::vector<std::string> r;
  for (const auto& e : l) r.push_back(e.cible);
  return r;
}

Correspondance seul_natif(std::string nom, std::string id) { return {std::move(nom), "same", {{"natif", id, id}}, ""}; }

TEST(TableIntegree, Forme) {
  const auto& t = table_cibles_paquets();
  ASSERT_TRUE(t.is_object());
  EXPECT_EQ(t.at("names").size(), 25u);
  EXPECT_EQ(t.at("out_of_repo").size(), 19u);
  EXPECT_EQ(t.at("needs_repo").size(), 4u);
  for (const auto& [id, ligne] : t.at("out_of_repo").items()) {
    const bool inclus = ligne.at("kind") == "inclus";
    EXPECT_EQ(ligne.at("url").is_null(), inclus) << id;
    if (!inclus) {
      EXPECT_EQ(ligne.at("url").get<std::string>().rfind("https://", 0), 0u) << id;
    }
  }
}

TEST(TableIntegree, CasDeLaTable) {
  struct Cas {
    const char* titre;
    Correspondance c;
    DistributionLinux d;
    std::vector<EntreePlan> PlanLinux::*liste;
    EntreePlan attendu;
    std::vector<DepotRequis> depots;
  };
  const Cas cas[] = {
      {"chrome sur debian", seul_natif("Google Chrome", "google-chrome"), {"D", "debian", false}, &PlanLinux::a_telecharger,
       {"google-chrome", "", "google-chrome", "Google Chrome", "https://www.google.com/chrome/",
        "Paquet .deb/.rpm officiel qui installe aussi le dépôt de mises à jour."},
       {}},
      {"steam sur fedora", seul_natif("Steam", "steam"), {"F", "fedora", false}, &PlanLinux::natifs,
       {"steam", "steam", "steam", "Steam", "", ""}, {{"steam", "RPM Fusion (non-free)"}}},
      {"code sur arch", seul_natif("VS Code", "code"), {"A", "arch", true}, &PlanLinux::a_telecharger,
       {"code", "", "code", "VS Code", table_cibles_paquets()["out_of_repo"]["code"]["url"].get<std::string>(),
        "Paquet .deb/.rpm officiel qui installe le dépôt Microsoft."},
       {}},
      {"evince inclus", seul_natif("Lecteur PDF", "evince"), {"S", "suse", false}, &PlanLinux::deja_fournis,
       {"evince", "", "evince", "Lecteur PDF", "", "Visionneuse PDF fournie avec la plupart des bureaux."}, {}},
      {"handbrake sur fedora", seul_natif("HandBrake", "handbrake"), {"F", "fedora", false}, &PlanLinux::natifs,
       {"handbrake", "HandBrake-gui", "handbrake", "HandBrake", "", ""}, {}},
      {"unrar sur debian", seul_natif("WinRAR", "unrar"), {"D", "debian", false}, &PlanLinux::natifs,
       {"unrar", "unrar", "unrar", "WinRAR", "", ""}, {{"unrar", "dépôt « multiverse » / « non-free »"}}},
  };
  for (const auto& c : cas) {
    auto p = construire_plan_paquets({c.c}, c.d);
    ASSERT_EQ((p.*c.liste).size(), 1u) << c.titre;
    EXPECT_EQ((p.*c.liste)[0], c.attendu) << c.titre;
    EXPECT_EQ(p.depots_requis, c.depots) << c.titre;
  }
}

TEST(TableIntegree, DossierDeMigrationParFamille) {
  kvt_test::DossierTemporaire d;
  InventaireLogiciels inv;
  for (const char* n : {"Google Chrome", "Steam", "Microsoft Visual Studio Code", "Spotify", "Sage 100cloud",
                        "Massage Tool", "Battle.net", "Microsoft Teams", "VLC media player",
                        "Microsoft Edge WebView2 Runtime"})
    inv.registre.push_back({n, "", "", false});
  kvt_test::ecrire_fichier(d / "reglages/logiciels.json", *texte_logiciels(inv));
  const auto liste = plan_linux(d.chemin);

  struct Cas {
    const char* os_release;
    bool flatpak;
    std::vector<std::string> natifs, flatpaks, a_telecharger;
    std::vector<std::string> depots;
  };
  const Cas cas[] = {
      {"ID=debian\n", true, {"steam", "vlc"}, {"net.lutris.Lutris", "com.spotify.Client"}, {"google-chrome", "code"},
       {"steam"}},
      {"ID=ubuntu\n", false, {"steam", "vlc"}, {}, {"net.lutris.Lutris", "google-chrome", "code", "spotify-client"},
       {"steam"}},
      {"ID=fedora\n", true, {"steam", "vlc"}, {"net.lutris.Lutris", "com.spotify.Client"}, {"google-chrome", "code"},
       {"steam", "vlc"}},
      {"ID=manjaro\n", false, {"steam", "vlc"}, {}, {"net.lutris.Lutris", "google-chrome", "code", "spotify-client"},
       {"steam"}},
      {"ID=opensuse-tumbleweed\n", true, {"steam", "vlc"}, {"net.lutris.Lutris", "com.spotify.Client"},
       {"google-chrome", "code"}, {}},
      {"ID=nixos\n", true, {}, {"net.lutris.Lutris", "com.spotify.Client"}, {"google-chrome", "code", "steam", "vlc"}, {}},
      {"", false, {}, {}, {"net.lutris.Lutris", "google-chrome", "code", "spotify-client", "steam", "vlc"}, {}},
  };
  for (const auto& c : cas) {
    auto p = construire_plan_paquets(liste, distribution_os_release(c.os_release, c.flatpak));
    EXPECT_EQ(cibles(p.natifs), c.natifs) << c.os_release << c.flatpak;
    EXPECT_EQ(cibles(p.flatpaks), c.flatpaks) << c.os_release << c.flatpak;
    EXPECT_EQ(cibles(p.a_telecharger), c.a_telecharger) << c.os_release << c.flatpak;
    std::vector<std::string> depots;
    for (const auto& r : p.depots_requis) depots.push_back(r.cible);
    EXPECT_EQ(depots, c.depots) << c.os_release << c.flatpak;
    EXPECT_EQ(cibles(p.version_web), std::vector<std::string>{"teams.microsoft.com"});
    ASSERT_EQ(p.sans_equivalent.size(), 1u);
    EXPECT_EQ(p.sans_equivalent[0].windows, "Sage 100cloud");
    EXPECT_EQ(p.non_reconnus, std::vector<std::string>{"Massage Tool"});
    EXPECT_TRUE(p.absents_depots.empty());
  }
}

}  // namespace
