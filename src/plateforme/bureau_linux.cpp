#include "plateforme/bureau.h"

#include <unistd.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "plateforme/interne.h"
#include "plateforme/plateforme.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"

Resultat<void> ouvrir_pour_utilisateur(const std::filesystem::path& chemin) {
  std::string texte = texte_natif_chemin(chemin);
  // A relative name starting with '-' would be read as an option.
  if (texte.starts_with('-')) texte = "./" + texte;
  std::vector<std::string> commande{"xdg-open", texte};
  auto r = lancer_sans_attendre(commande);
  if (!r) return Erreur{fmt::format("Impossible d'ouvrir {} : {}", texte_chemin(chemin), r.texte_erreur())};
  return succes();
}

Resultat<void> maintenir_eveil(bool) { return Erreur{texte_non_disponible}; }

bool administrateur_systeme() { return ::geteuid() == 0; }

std::optional<std::uint16_t> langue_interface_utilisateur() { return std::nullopt; }
