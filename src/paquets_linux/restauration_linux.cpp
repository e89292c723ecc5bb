#include "paquets_linux/restauration_linux.h"

#include <fmt/format.h>

#include "plateforme/proprietaire.h"
#include "socle/utf8.h"

namespace {

constexpr std::uint64_t delai_privilegie = 3600;
constexpr std::uint64_t delai_depot_flathub = 120;
constexpr std::uint64_t delai_flatpak = 1800;

struct Gestionnaire {
  std::string_view famille;
  std::string_view rafraichir;
  std::string_view installer;
  std::string_view source;
};

// Names reach the shell only as positional arguments, never inside the line, after "--" where the tool
// takes it: dnf 5 (Fedora 41 and later) refuses "--" as an unknown argument, and a valid name begins with
// a letter or a digit, never taken for an option. apt takes a name that no package has and that holds '.'
// or '+' for a regular expression over every package name, unless it is told to read patterns only where
// they are written as such.
constexpr Gestionnaire gestionnaires[] = {
    {"debian", "apt-get update -q",
     "DEBIAN_FRONTEND=noninteractive apt-get install -o APT::Cmd::Pattern-Only=true -y -q --no-remove --", "apt"},
    {"fedora", "true", "dnf install -y -q", "dnf"},
    {"arch", "pacman -Sy --noconfirm", "pacman -S --needed --noconfirm --", "pacman"},
    {"suse", "zypper --non-interactive refresh", "zypper --non-interactive install --", "zypper"},
};

const Gestionnaire* gestionnaire(std::string_view famille) {
  for (const auto& g : gestionnaires)
    if (g.famille == famille) return &g;
  return nullptr;
}

// The last line of a text trimmed of white space, cut to 100 characters; empty for a blank text.
std::string derniere_ligne(std::string_view texte) {
  auto t = rogner(texte);
  auto fin = t.rfind('\n');
  if (fin != std::string_view::npos) t.remove_prefix(fin + 1);
  return std::string(premiers_caracteres(rogner(t), 100));
}

// "marker name" closed by a line feed, or ending the trimmed output.
bool marque_presente(std::string_view sortie, std::string_view marque, std::string_view nom) {
  std::string ligne = fmt::format("{}{}", marque, nom);
  if (sortie.find(ligne + "\n") != std::string_view::npos) return true;
  const auto t = rogner(sortie);
  return t.size() >= ligne.size() && t.substr(t.size() - ligne.size()) == ligne;
}

std::string id_resultat(const EntreePlan& e) { return e.paquet.empty() ? e.cible : e.paquet; }

}  // namespace

std::optional<std::string> script_privilegie(std::string_view famille) {
  auto g = gestionnaire(famille);
  if (!g) return std::nullopt;
  return fmt::format(
      "{} >/dev/null 2>&1; for p in \"$@\"; do if {} \"$p\" >/dev/null 2>&1; then echo \"@@OK $p\"; "
      "else echo \"@@ECHEC $p\"; fi; done",
      g->rafraichir, g->installer);
}

std::string source_famille(std::string_view famille) {
  auto g = gestionnaire(famille);
  return std::string(g ? g->source : "?");
}

std::vector<ResultatLogiciel> resultats_natifs(const std::vector<EntreePlan>& gardes, std::string_view famille,
                                               const ResultatCommande& reponse) {
  std::vector<ResultatLogiciel> r;
  for (const auto& e : gardes) {
    ResultatLogiciel res{e.libelle, id_resultat(e), {}, source_famille(famille), statut_installe, {}};
    if (!marque_presente(reponse.sortie, "@@OK ", e.paquet)) {
      res.statut = statut_echec;
      if (reponse.code == 126 || reponse.code == 127)
        res.detail = "mot de passe administrateur refusé";
      else if (marque_presente(reponse.sortie, "@@ECHEC ", e.paquet))
        res.detail = "le gestionnaire de paquets a refusé";
      else if (rogner(reponse.erreur).empty())
        res.detail = "non lancé";
      else
        res.detail = derniere_ligne(reponse.erreur);
    }
    r.push_back(std::move(res));
  }
  return r;
}

ResultatLogiciel resultat_flatpak(const EntreePlan& entree, const ResultatCommande& reponse) {
  ResultatLogiciel res{entree.libelle, id_resultat(entree), {}, "flatpak", statut_installe, {}};
  if (reponse.code == 0) return res;
  auto texte = reponse.sortie + reponse.erreur;
  if (texte.find("already installed") != std::string::npos) {
    res.statut = statut_deja_installe;
    return res;
  }
  res.statut = statut_echec;
  res.detail = derniere_ligne(texte);
  return res;
}

std::vector<ResultatLogiciel> installer_logiciels_linux(const std::vector<EntreePlan>& natifs,
                                                        const std::vector<EntreePlan>& flatpaks,
                                                        std::string_view famille, Progression& progression,
                                                        const std::filesystem::path& maison) {
  std::vector<ResultatLogiciel> resultats;
  if (natifs.empty() && flatpaks.empty()) return resultats;
  fixer_texte_partage(progression, fmt::format("Installation de {} logiciel(s)", natifs.size() + flatpaks.size()));

  std::vector<EntreePlan> gardes;
  for (const auto& e : natifs)
    if (nom_paquet_valide(e.paquet)) gardes.push_back(e);
  if (!gardes.empty()) {
    auto script = script_privilegie(famille);
    if (!script) {
      for (const auto& e : gardes)
        resultats.push_back(
            ResultatLogiciel{e.libelle, id_resultat(e), {}, "?", statut_echec, "gestionnaire de paquets inconnu"});
    } else {
      fixer_statut_partage(progression,
                           fmt::format("{} paquet(s) : mot de passe administrateur demandé…", gardes.size()));
      // The shell by its full path: pkexec finds a bare name on the caller's search path, and runs it as root.
      std::vector<std::string> commande{"pkexec", "/bin/sh", "-c", *script, "sh"};
      for (const auto& e : gardes) commande.push_back(e.paquet);
      auto reponse = executer_avec_delai(commande, delai_privilegie);
      auto r = resultats_natifs(gardes, famille, reponse);
      resultats.insert(resultats.end(), r.begin(), r.end());
    }
  }

  std::vector<const EntreePlan*> applications;
  for (const auto& e : flatpaks)
    if (id_flatpak_valide(e.cible)) applications.push_back(&e);
  if (!applications.empty()) {
    // For the home's owner: as root, "--user" would install into root's home.
    std::optional<UtilisateurEnfant> utilisateur;
    if (auto p = maison.empty() ? std::nullopt : proprietaire_autre(maison)) utilisateur = UtilisateurEnfant{*p, maison};
    fixer_statut_partage(progression, "Flatpak : ajout du dépôt Flathub…");
    (void)executer_avec_delai({"flatpak", "remote-add", "--user", "--if-not-exists", "flathub", adresse_flathub},
                              delai_depot_flathub, utilisateur);
    std::size_t i = 0;
    for (const auto* e : applications) {
      ++i;
      fixer_statut_partage(progression, fmt::format("Flatpak : {} ({} sur {})", e->libelle, i, applications.size()));
      auto reponse = executer_avec_delai(
          {"flatpak", "install", "--user", "-y", "--noninteractive", "--", "flathub", e->cible}, delai_flatpak,
          utilisateur);
      resultats.push_back(resultat_flatpak(*e, reponse));
    }
  }
  return resultats;
}
