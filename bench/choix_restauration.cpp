// The restore choice over a large migration: 500 elements in 25 categories and a plan of 100 packages (60
// from the distribution, 40 Flatpak apps), then the same elements with 100 winget packages as a Windows PC
// shows them; then 50,000 elements (500 categories) both ways, the list scrolled to its middle. The screen
// is drawn headless frame after frame; prints the processor time of each frame (median, 99th percentile,
// maximum). Last, a manifest of 60 MB of small values opened as the folder choice opens it: the time until
// the restore choice shows, the window thread's longest frame meanwhile and the process's peak memory.
#include <fmt/format.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "centile.h"
#include "commun/machine.h"
#include "ui/actions.h"
#include "plateforme/temps_processeur.h"
#include "ui/banc_essai.h"
#include "ui/ecrans/regles_restauration.h"

namespace {

constexpr int trames_chauffe = 10;
constexpr int trames_mesurees = 300;

Manifeste manifeste_large(int nombre) {
  Manifeste m;
  m.mode = "migration";
  m.utilisateur = "Marie";
  m.pc = "VIEUX-PC";
  m.date = "2026-12-01T10:00:00";
  m.temoin = "x";
  m.mots_de_passe = {"chrome", "edge"};
  for (int i = 0; i < nombre; ++i) {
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

// Turns the mouse wheel over the list so that about half of it has gone by.
void defiler_au_milieu(BancEssai& banc) {
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(700, 450);
  banc.trame();
  io.MouseWheel = -static_cast<float>(banc.app->manifeste.elements.size()) * 0.6f;
  banc.trame();
  io.MouseWheel = 0;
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

void ouvrir_grand_manifeste() {
  const auto dossier = std::filesystem::temp_directory_path() / fmt::format("kvt-bench-{}", hex_aleatoire(6));
  std::filesystem::create_directories(dossier);
  {
    std::string texte = R"({"inconnu":[)";
    texte.reserve(61u << 20);
    while (texte.size() < (60u << 20)) texte += "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,";
    texte += R"(0],"elements":[{"id":"fichiers.Documents","cat":"Fichiers","nom":"Documents"}]})";
    std::ofstream(dossier / "manifest.json", std::ios::binary) << texte;
  }
  rusage avant{};
  getrusage(RUSAGE_SELF, &avant);
  BancEssai banc(ImVec2(1240, 800));
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  app.ecran = Ecran::SourceRestauration;
  const auto debut = std::chrono::steady_clock::now();
  std::vector<double> trames;
  double t0 = temps_processeur_fil();
  ouvrir_migration(app, dossier, std::nullopt);
  banc.trame();
  trames.push_back((temps_processeur_fil() - t0) * 1e3);
  while (app.ecran == Ecran::Progression) {
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
    t0 = temps_processeur_fil();
    banc.trame();
    trames.push_back((temps_processeur_fil() - t0) * 1e3);
  }
  const double duree = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  rusage apres{};
  getrusage(RUSAGE_SELF, &apres);
  fmt::print("Manifeste de 60 Mo : {} en {:.2f} s, {} trames, la plus longue {:.3f} ms de processeur ; mémoire maximale "
             "du processus {} Mio (avant : {} Mio)\n",
             app.ecran == Ecran::ChoixRestauration ? "ouvert" : "refusé", duree, trames.size(),
             centile(trames, 1.0), apres.ru_maxrss / 1024, avant.ru_maxrss / 1024);
  std::filesystem::remove_all(dossier);
}

void choix(int nombre) {
  BancEssai banc(ImVec2(1240, 800));
  AppMigration& app = *banc.app;
  app.parcours = Parcours::Restauration;
  app.ecran = Ecran::ChoixRestauration;
  app.manifeste = manifeste_large(nombre);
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
  if (nombre > 500) defiler_au_milieu(banc);
  mesurer(banc, fmt::format("Linux, {} éléments et 100 paquets", nombre).c_str());

  app.sous_linux = false;
  app.coches_restauration.assign(app.manifeste.elements.size(), true);
  for (int i = 0; i < 100; ++i)
    app.logiciels.winget.push_back(
        {fmt::format("Logiciel {}", i), fmt::format("Editeur.Logiciel{}", i), "1.0", "winget"});
  app.paquets_a_installer = ListePaquets(app.logiciels.winget);
  app.coches_paquets.assign(app.logiciels.winget.size(), true);
  app.dossiers_cibles = {"C:\\Users\\Marie", "C:\\Users\\Paul"};
  if (nombre > 500) defiler_au_milieu(banc);
  mesurer(banc, fmt::format("Windows, {} éléments et 100 paquets winget", nombre).c_str());
}

}  // namespace

int main() {
  choix(500);
  choix(50000);
  ouvrir_grand_manifeste();
  std::fflush(stdout);
  std::quick_exit(0);
}
