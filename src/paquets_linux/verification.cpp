#include "paquets_linux/verification.h"

#include <algorithm>

#include "commun/texte.h"
#include "plateforme/proprietaire.h"
#include "socle/utf8.h"

namespace {

constexpr std::uint64_t delai_installe = 20;
constexpr std::uint64_t delai_disponible = 40;

bool famille_connue(std::string_view f) { return f == "debian" || f == "fedora" || f == "arch" || f == "suse"; }

// The first Flatpak target of a program that this native entry replaces; absent when none has one.
const Cible* repli_flatpak(const EntreePlan& entree, const std::vector<Correspondance>& correspondances) {
  std::vector<std::string_view> noms;
  std::string_view reste = entree.windows;
  while (true) {
    auto fin = reste.find(", ");
    noms.push_back(reste.substr(0, fin));
    if (fin == std::string_view::npos) break;
    reste.remove_prefix(fin + 2);
  }
  for (const auto& c : correspondances) {
    if (std::find(noms.begin(), noms.end(), c.windows) == noms.end()) continue;
    for (const auto& cible : c.cibles)
      if (cible.kind == "flatpak") return &cible;
  }
  return nullptr;
}

}  // namespace

bool paquet_disponible(std::string_view famille, const ResultatCommande& reponse) {
  if (reponse.code != 0) return false;
  auto sortie = minuscules(reponse.sortie);
  if (rogner(sortie).empty()) return false;
  if (sortie.find("not found") != std::string::npos || sortie.find("introuvable") != std::string::npos) return false;
  if (famille == "debian") {
    // apt's French puts a no-break space before the colon.
    for (std::string_view aucun : {"candidate: (none)", "candidat : (aucun)", "candidat\xc2\xa0: (aucun)"})
      if (sortie.find(aucun) != std::string::npos) return false;
    if (sortie.find(':') == std::string::npos) return false;
  }
  return true;
}

bool paquet_installe(std::string_view famille, const std::string& paquet) {
  if (famille == "debian") {
    auto r = executer_avec_delai({"dpkg-query", "-W", "-f=${Status}", paquet}, delai_installe);
    return r.code == 0 && r.sortie.find("install ok installed") != std::string::npos;
  }
  if (famille == "fedora" || famille == "suse") return executer_avec_delai({"rpm", "-q", paquet}, delai_installe).code == 0;
  if (famille == "arch") return executer_avec_delai({"pacman", "-Q", paquet}, delai_installe).code == 0;
  return false;
}

bool paquet_propose(std::string_view famille, const std::string& paquet) {
  // The answer is read for its English words: the tool answers in English whatever the desktop's language
  // (under the C locale gettext leaves LANGUAGE aside; Python's reads it first, hence emptied).
  auto en_anglais = [&](std::initializer_list<std::string_view> commande) {
    std::vector<std::string> ligne{"env", "LC_ALL=C", "LANGUAGE="};
    ligne.insert(ligne.end(), commande.begin(), commande.end());
    return executer_avec_delai(ligne, delai_disponible);
  };
  ResultatCommande r;
  // apt takes a name that no package has and that holds '.' or '+' for a regular expression over every
  // package name, and answers for the packages it matches, unless told to read patterns only where they
  // are written as such.
  if (famille == "debian")
    r = en_anglais({"apt-cache", "-o", "APT::Cmd::Pattern-Only=true", "policy", paquet});
  else if (famille == "fedora")
    r = en_anglais({"dnf", "-q", "info", paquet});
  else if (famille == "arch")
    r = en_anglais({"pacman", "-Si", paquet});
  else if (famille == "suse")
    r = en_anglais({"zypper", "--non-interactive", "info", paquet});
  else
    return false;
  return paquet_disponible(famille, r);
}

std::vector<std::string> verifier_paquet(PlanLinux& plan, const std::vector<Correspondance>& correspondances,
                                         const std::filesystem::path& maison) {
  std::vector<std::string> deja_installes;
  const auto& famille = plan.distribution.famille;
  const bool flatpak = plan.distribution.flatpak;

  auto natifs = std::move(plan.natifs);
  plan.natifs.clear();
  for (auto& e : natifs) {
    if (!nom_paquet_valide(e.paquet)) {
      plan.absents_depots.push_back(std::move(e));
      continue;
    }
    if (famille_connue(famille)) {
      if (paquet_installe(famille, e.paquet)) {
        deja_installes.push_back(e.libelle);
        continue;
      }
      if (paquet_propose(famille, e.paquet)) {
        plan.natifs.push_back(std::move(e));
        continue;
      }
    }
    const Cible* repli = repli_flatpak(e, correspondances);
    if (!repli || !flatpak) {
      plan.absents_depots.push_back(std::move(e));
      continue;
    }
    ajouter_nom_unique(plan.flatpaks, nouvelle_entree_plan(e.windows, repli->id, repli->label));
  }

  // Where the restore installs them: for the home's owner when the program runs as another user (root).
  std::optional<UtilisateurEnfant> utilisateur;
  if (auto p = maison.empty() ? std::nullopt : proprietaire_autre(maison)) utilisateur = UtilisateurEnfant{*p, maison};
  auto flatpaks = std::move(plan.flatpaks);
  plan.flatpaks.clear();
  for (auto& e : flatpaks) {
    if (flatpak && id_flatpak_valide(e.cible) &&
        executer_avec_delai({"flatpak", "info", e.cible}, delai_installe, utilisateur).code == 0) {
      deja_installes.push_back(e.libelle);
      continue;
    }
    plan.flatpaks.push_back(std::move(e));
  }
  return deja_installes;
}
