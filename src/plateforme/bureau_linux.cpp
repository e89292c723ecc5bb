#include "plateforme/bureau.h"

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plateforme/plateforme.h"
#include "plateforme/processus.h"

Resultat<void> ouvrir_pour_utilisateur(const std::filesystem::path& chemin) {
  std::string texte = chemin.string();
  // A relative name starting with '-' would be read as an option.
  if (texte.starts_with('-')) texte = "./" + texte;
  std::vector<std::string> commande{"xdg-open", texte};
  auto r = lancer_sans_attendre(commande);
  if (!r) return Erreur{fmt::format("Impossible d'ouvrir {} : {}", chemin.string(), r.texte_erreur())};
  return succes();
}

Resultat<void> maintenir_eveil(bool) { return Erreur{texte_non_disponible}; }

GardeEveil::GardeEveil() : actif(maintenir_eveil(true).ok()) {}

GardeEveil::~GardeEveil() {
  if (actif) (void)maintenir_eveil(false);
}

namespace {

// -1: the system answers; 0 or 1: the replaced answer.
std::atomic<int> administrateur_remplace{-1};

}  // namespace

bool est_administrateur() {
  int v = administrateur_remplace.load();
  if (v >= 0) return v == 1;
  return ::geteuid() == 0;
}

void remplacer_administrateur(std::optional<bool> valeur) {
  administrateur_remplace.store(valeur ? (*valeur ? 1 : 0) : -1);
}

std::optional<std::uint16_t> langue_interface_utilisateur() { return std::nullopt; }
