// The restore choice over a large migration: 500 elements in 25 categories and a plan of 100 packages (60
// from the distribution, 40 Flatpak apps), then the same elements with 100 winget packages as a Windows PC
// shows them. The screen is drawn headless frame after frame; prints the processor time of each frame
// (median, 99th percentile, maximum).
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "centile.h"
#include "plateforme/temps_processeur.h"
#include "ui/banc_essai.h"
#include "ui/ecrans/regles_restauration.h"

namespace {

constexpr int trames_chauffe = 10;
constexpr int trames_mesurees = 300;

Manifeste manifeste_large() {
  Manifeste m;
  m.mode = "migration";
  m.utilisateur = "Marie";
  m.pc = "VIEUX-PC";
  m.date = "2026-12-01T10:00:00";
  m.temoin = "x";
  m.mots_de_passe = {"chrome", "edge"};
  for (int i = 0; i < 500; ++i) {
    ManElement e;
    e.id = i % 5 == 0 ? fmt::format("appdata.application{}", i) : fmt::format("autre.dossier{}", i);
    e.cat = fmt::format("Catégorie {:02}", i / 20);
    e.nom = fmt::format("Élément numéro {} — dossier de l'ancien PC", i);
    e.note = i % 3 == 0 ? "Réglages copiés tels quels, à côté de l'ancien profil." : "";
    e.taille = std::uint64_t(i) * 7919 * 1024;
    m.elements.push_back(e);
  }
  return m;
}

void mesurer(BancEssai& banc, const char* titre) {
  std::vector<double> trames;
  for (int i = 0; i < trames_chauffe + trames_mesurees; ++i) {
    const double avant = temps_processeur_fil();
    banc.trame();
    if (i >= trames_chauffe) trames.push_back((temps_processeur_fil() - avant) * 1e3);
  }
  fmt::print("{} : {} trames, processeur : médiane {:.3f} ms, 99e centile {:.3f} ms, maximum {:.3f} ms\n", titre,
             trames.size(), centile(trames, 0.5), centile(trames, 0.99), centile(trames, 1.0));
}

}  // namespace

int main() {
  BancEssai banc(ImVec2(1240, 800));
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  app.ecran = Ecran::ChoixRestauration;
  app.manifeste = manifeste_large();
  app.dossiers_cibles = {"/home/marie"};

  app.sous_linux = true;
  app.coches_restauration = coches_depart_restauration(app.manifeste, true);
  PlanLinux plan;
  plan.distribution = {"Debian GNU/Linux 12 (bookworm)", "debian", true};
  for (int i = 0; i < 60; ++i)
    plan.natifs.push_back({"", fmt::format("paquet-{}", i), fmt::format("Logiciel {}", i),
                           fmt::format("Programme Windows {}", i), "", ""});
  for (int i = 0; i < 40; ++i)
    plan.flatpaks.push_back({fmt::format("org.exemple.App{}", i), "", fmt::format("Application {}", i),
                             fmt::format("Application Windows {}", i), "", ""});
  plan.version_web = plan.sans_equivalent = {plan.natifs.front()};
  app.coches_paquets_linux.assign(plan.natifs.size(), true);
  app.coches_flatpak.assign(plan.flatpaks.size(), true);
  app.plan_reinstallation = plan;
  app.paquets_linux_installes = {"GIMP", "VLC"};
  mesurer(banc, "Linux, 500 éléments et 100 paquets");

  app.sous_linux = false;
  app.coches_restauration.assign(app.manifeste.elements.size(), true);
  for (int i = 0; i < 100; ++i)
    app.logiciels.winget.push_back(
        {fmt::format("Logiciel {}", i), fmt::format("Editeur.Logiciel{}", i), "1.0", "winget"});
  app.paquets_a_installer = ListePaquets(app.logiciels.winget);
  app.coches_paquets.assign(app.logiciels.winget.size(), true);
  app.dossiers_cibles = {"C:\\Users\\Marie", "C:\\Users\\Paul"};
  mesurer(banc, "Windows, 500 éléments et 100 paquets winget");
  std::fflush(stdout);
  std::quick_exit(0);
}
