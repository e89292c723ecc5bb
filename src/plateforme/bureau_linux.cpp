#include "plateforme/bureau.h"

#include <unistd.h>

#include <mutex>
#include <optional>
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

namespace {

// The session manager's sleep lock, held by a child while at least one request is active:
// "systemd-inhibit" keeps it as long as the command it runs, which ends with this process (even killed).
struct Inhibiteur {
  std::mutex verrou;
  int demandes = 0;
  std::optional<Processus> enfant;
};

// Never destroyed: a job's thread may clear its request while the program ends.
Inhibiteur& inhibiteur() {
  static Inhibiteur* i = new Inhibiteur;
  return *i;
}

}  // namespace

Resultat<void> maintenir_eveil(bool actif) {
  Inhibiteur& i = inhibiteur();
  std::lock_guard<std::mutex> g(i.verrou);
  if (!actif) {
    if (i.demandes > 0 && --i.demandes == 0 && i.enfant) {
      (void)tuer_arbre_processus(*i.enfant);
      (void)attendre_processus(*i.enfant);
      i.enfant.reset();
    }
    return succes();
  }
  if (i.demandes > 0) {
    ++i.demandes;
    return succes();
  }
  if (!chercher_dans_path("systemd-inhibit")) return Erreur{texte_non_disponible};
  const std::vector<std::string> commande{"systemd-inhibit",
                                          "--what=sleep:idle",
                                          "--who=Korvanet Migration",
                                          "--why=Migration en cours",
                                          "--mode=block",
                                          "tail",
                                          fmt::format("--pid={}", ::getpid()),
                                          "-f",
                                          "/dev/null"};
  auto d = demarrer_processus(commande, false);
  if (!d.processus) return Erreur{d.echec.texte};
  i.enfant = std::move(d.processus);
  i.demandes = 1;
  return succes();
}

bool administrateur_systeme() { return ::geteuid() == 0; }

std::optional<std::uint16_t> langue_interface_utilisateur() { return std::nullopt; }
