#include "paquets_linux/plan.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <nlohmann/json.hpp>

#include "audit/equivalences.h"
#include "commun/ressources.h"
#include "commun/texte.h"
#include "logiciels/nom_logiciel.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/lecture.h"
#include "plateforme/processus.h"
#include "socle/utf8.h"

namespace {

using json = nlohmann::json;

std::string majuscules_ascii(std::string_view t) {
  std::string r(t);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool lettre_ou_chiffre_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

struct LigneFamille {
  std::string_view famille;
  std::string_view id;
};

constexpr std::array<LigneFamille, 32> table_familles{{
    {"debian", "debian"},       {"debian", "ubuntu"},       {"debian", "linuxmint"},
    {"debian", "zorin"},        {"debian", "pop"},          {"debian", "elementary"},
    {"debian", "kali"},         {"debian", "raspbian"},     {"debian", "mx"},
    {"debian", "antix"},        {"debian", "devuan"},       {"debian", "tuxedo"},
    {"debian", "neon"},         {"debian", "kubuntu"},      {"debian", "lubuntu"},
    {"fedora", "fedora"},       {"fedora", "rhel"},         {"fedora", "centos"},
    {"fedora", "rocky"},        {"fedora", "almalinux"},    {"fedora", "nobara"},
    {"fedora", "bazzite"},      {"fedora", "silverblue"},   {"arch", "arch"},
    {"arch", "manjaro"},        {"arch", "endeavouros"},    {"arch", "garuda"},
    {"arch", "cachyos"},        {"suse", "opensuse"},       {"suse", "opensuse-leap"},
    {"suse", "opensuse-tumbleweed"}, {"suse", "sles"},
}};

const std::string* premiere_valeur(const std::vector<std::pair<std::string, std::string>>& paires,
                                   std::string_view cle) {
  for (const auto& [k, v] : paires)
    if (k == cle) return &v;
  return nullptr;
}

// table[a][b]..., or nullptr as soon as a level is not an object holding the key.
const json* chercher(const json& racine, std::initializer_list<std::string_view> cles) {
  const json* j = &racine;
  for (auto cle : cles) {
    if (!j->is_object()) return nullptr;
    auto it = j->find(cle);
    if (it == j->end()) return nullptr;
    j = &*it;
  }
  return j;
}

std::string texte_ou_vide(const json* j) { return j && j->is_string() ? j->get<std::string>() : std::string(); }

bool hors_depots(const json& table, std::string_view id) { return chercher(table, {"out_of_repo", id}) != nullptr; }

}  // namespace

std::vector<std::pair<std::string, std::string>> paires_os_release(std::string_view texte) {
  std::vector<std::pair<std::string, std::string>> paires;
  while (!texte.empty()) {
    auto fin = texte.find('\n');
    auto ligne = rogner(texte.substr(0, fin));
    texte.remove_prefix(fin == std::string_view::npos ? texte.size() : fin + 1);
    if (ligne.empty() || ligne.front() == '#') continue;
    auto egal = ligne.find('=');
    if (egal == std::string_view::npos) continue;
    auto valeur = rogner(ligne.substr(egal + 1));
    auto guillemet = [](char c) { return c == '"' || c == '\''; };
    while (!valeur.empty() && guillemet(valeur.front())) valeur.remove_prefix(1);
    while (!valeur.empty() && guillemet(valeur.back())) valeur.remove_suffix(1);
    paires.emplace_back(majuscules_ascii(rogner(ligne.substr(0, egal))), std::string(valeur));
  }
  return paires;
}

std::string famille_systeme(std::string_view id) {
  for (const auto& l : table_familles)
    if (l.id == id) return std::string(l.famille);
  return {};
}

DistributionLinux distribution_os_release(std::string_view texte, bool flatpak) {
  auto paires = paires_os_release(texte);
  DistributionLinux d;
  if (auto v = premiere_valeur(paires, "PRETTY_NAME"))
    d.nom = *v;
  else if (auto n = premiere_valeur(paires, "NAME"))
    d.nom = *n;
  else
    d.nom = "Linux";
  auto id = premiere_valeur(paires, "ID");
  d.famille = famille_systeme(minuscules(id ? *id : std::string()));
  if (d.famille.empty()) {
    auto like = premiere_valeur(paires, "ID_LIKE");
    const std::string parentes = minuscules(like ? *like : std::string());
    for (const auto parente : mots(parentes)) {
      d.famille = famille_systeme(parente);
      if (!d.famille.empty()) break;
    }
  }
  d.flatpak = flatpak;
  return d;
}

DistributionLinux detecter_distribution() {
  auto texte = lire_fichier_systeme("/etc/os-release");
  return distribution_os_release(texte ? *texte : std::string(), chercher_dans_path("flatpak"));
}

bool nom_paquet_valide(std::string_view nom) {
  if (nom.empty() || !lettre_ou_chiffre_ascii(nom.front())) return false;
  return std::all_of(nom.begin(), nom.end(), [](char c) {
    return lettre_ou_chiffre_ascii(c) || c == '+' || c == '-' || c == '.' || c == '_';
  });
}

bool id_flatpak_valide(std::string_view id) {
  if (id.empty() || id.size() > 255) return false;
  std::size_t parties = 0;
  while (true) {
    auto fin = id.find('.');
    auto partie = id.substr(0, fin);
    bool derniere = fin == std::string_view::npos;
    if (partie.empty() || (partie.front() >= '0' && partie.front() <= '9')) return false;
    for (char c : partie)
      if (!lettre_ou_chiffre_ascii(c) && c != '_' && !(derniere && c == '-')) return false;
    ++parties;
    if (derniere) break;
    id.remove_prefix(fin + 1);
  }
  return parties >= 3;
}

const nlohmann::json& table_cibles_paquets() {
  static const json table = [] {
    auto octets = ressource_embarquee("donnees/paquets.json");
    if (!octets) return json();
    auto j = json::parse(octets->begin(), octets->end(), nullptr, false);
    return j.is_discarded() ? json() : j;
  }();
  return table;
}

std::vector<Cible> cibles_du_genre(const Correspondance& c, std::string_view genre) {
  std::vector<Cible> r;
  for (const auto& cible : c.cibles)
    if (cible.kind == genre) r.push_back(cible);
  return r;
}

EntreePlan nouvelle_entree_plan(std::string windows, std::string cible, std::string libelle) {
  EntreePlan e;
  e.cible = std::move(cible);
  e.libelle = std::move(libelle);
  e.windows = std::move(windows);
  return e;
}

namespace {

// The pieces of a merged Windows name, cut at every ", ".
template <class Garder> void pieces_windows(std::string_view windows, Garder&& garder) {
  while (true) {
    const auto fin = windows.find(", ");
    garder(windows.substr(0, fin));
    if (fin == std::string_view::npos) break;
    windows.remove_prefix(fin + 2);
  }
}

// One plan list with the entry of each target and the pieces of each entry's Windows name at hand: a
// list of many programs is made in the time of its programs, not of their square.
class ListePlan {
 public:
  explicit ListePlan(std::vector<EntreePlan>& liste) : liste_(liste) {
    for (std::size_t i = 0; i < liste_.size(); ++i) indexer(i);
  }
  void ajouter(EntreePlan entree) {
    const auto it = rangs_.find(entree.cible);
    if (it == rangs_.end()) {
      liste_.push_back(std::move(entree));
      indexer(liste_.size() - 1);
      return;
    }
    auto& pieces = pieces_[it->second];
    if (pieces.contains(entree.windows)) return;
    // ", " can never span the joint: the merged name's pieces are the old ones and the new name's.
    pieces_windows(entree.windows, [&](std::string_view piece) { pieces.emplace(piece); });
    EntreePlan& existante = liste_[it->second];
    existante.windows += ", ";
    existante.windows += entree.windows;
  }

 private:
  void indexer(std::size_t i) {
    if (pieces_.size() <= i) pieces_.resize(i + 1);
    // The first entry of a target is the one merged into.
    if (!rangs_.emplace(liste_[i].cible, i).second) return;
    pieces_windows(liste_[i].windows, [&](std::string_view piece) { pieces_[i].emplace(piece); });
  }
  std::vector<EntreePlan>& liste_;
  std::unordered_map<std::string, std::size_t> rangs_;
  std::vector<std::unordered_set<std::string>> pieces_;
};

}  // namespace

void ajouter_nom_unique(std::vector<EntreePlan>& liste, EntreePlan entree) {
  ListePlan(liste).ajouter(std::move(entree));
}

PlanLinux construire_plan_paquets(const std::vector<Correspondance>& correspondances,
                                  const DistributionLinux& distribution) {
  return construire_plan_paquets(correspondances, distribution, table_cibles_paquets());
}

PlanLinux construire_plan_paquets(const std::vector<Correspondance>& correspondances,
                                  const DistributionLinux& distribution, const nlohmann::json& table) {
  PlanLinux plan;
  plan.distribution = distribution;
  const auto& famille = distribution.famille;
  ListePlan natifs_plan(plan.natifs), flatpaks_plan(plan.flatpaks), deja_fournis(plan.deja_fournis),
      a_telecharger(plan.a_telecharger), avec_wine(plan.avec_wine), version_web(plan.version_web);
  for (const auto& c : correspondances) {
    if (c.verdict == "none") {
      auto e = nouvelle_entree_plan(c.windows, {}, {});
      e.note = c.note;
      plan.sans_equivalent.push_back(std::move(e));
      continue;
    }
    if (c.verdict == "unknown") {
      plan.non_reconnus.push_back(c.windows);
      continue;
    }
    auto natifs = cibles_du_genre(c, "natif");
    auto flatpaks = cibles_du_genre(c, "flatpak");
    auto wines = cibles_du_genre(c, "wine");
    auto webs = cibles_du_genre(c, "web");

    if (!famille.empty() && !natifs.empty()) {
      auto it = std::find_if(natifs.begin(), natifs.end(), [&](const Cible& n) { return !hors_depots(table, n.id); });
      if (it != natifs.end()) {
        auto e = nouvelle_entree_plan(c.windows, it->id, it->label);
        const json* nom = chercher(table, {"names", it->id, famille});
        e.paquet = nom && nom->is_string() ? nom->get<std::string>() : it->id;
        const json* depot = chercher(table, {"needs_repo", it->id, famille});
        if (depot && depot->is_string() &&
            std::none_of(plan.depots_requis.begin(), plan.depots_requis.end(),
                         [&](const DepotRequis& d) { return d.cible == it->id; }))
          plan.depots_requis.push_back(DepotRequis{it->id, depot->get<std::string>()});
        natifs_plan.ajouter(std::move(e));
        continue;
      }
    }
    // Flatpak when possible, else the first native target out of the repositories, else the other kinds.
    if (!flatpaks.empty() && distribution.flatpak) {
      flatpaks_plan.ajouter(nouvelle_entree_plan(c.windows, flatpaks[0].id, flatpaks[0].label));
      continue;
    }
    if (!natifs.empty()) {
      auto e = nouvelle_entree_plan(c.windows, natifs[0].id, natifs[0].label);
      const json* ligne = chercher(table, {"out_of_repo", natifs[0].id});
      bool inclus = false;
      if (ligne && ligne->is_object()) {
        e.adresse = texte_ou_vide(chercher(*ligne, {"url"}));
        e.note = texte_ou_vide(chercher(*ligne, {"note"}));
        inclus = texte_ou_vide(chercher(*ligne, {"kind"})) == "inclus";
      }
      (inclus ? deja_fournis : a_telecharger).ajouter(std::move(e));
      continue;
    }
    if (!wines.empty()) {
      avec_wine.ajouter(nouvelle_entree_plan(c.windows, wines[0].id, wines[0].label));
    } else if (!webs.empty()) {
      version_web.ajouter(nouvelle_entree_plan(c.windows, webs[0].id, webs[0].label));
    } else if (!flatpaks.empty()) {
      auto e = nouvelle_entree_plan(c.windows, flatpaks[0].id, flatpaks[0].label);
      e.note = note_flatpak_absent;
      a_telecharger.ajouter(std::move(e));
    }
  }
  return plan;
}

std::vector<std::string> noms_logiciels_plan(const InventaireLogiciels& inventaire) {
  std::vector<std::string> noms;
  for (const auto& l : inventaire.registre)
    if (!l.bruit && !rogner(l.nom).empty()) noms.push_back(l.nom);
  for (const auto& p : inventaire.winget)
    if (!rogner(p.nom).empty()) noms.push_back(p.nom);
  return noms;
}

std::vector<Correspondance> plan_linux(const std::filesystem::path& dossier_migration) {
  if (auto octets = lire_fichier_entrant(dossier_migration / "reglages" / "audit-linux.json", taille_max_texte_entrant)) {
    auto audit = lire_audit(*octets);
    if (audit.ok() && !audit->logiciels.empty()) return std::move(audit->logiciels);
  }
  auto noms = noms_logiciels_plan(lire_logiciels(dossier_migration));
  std::vector<std::pair<std::string, std::string>> tries;  // (lower-case form, name)
  for (auto& n : noms) tries.emplace_back(minuscules(n), std::move(n));
  std::stable_sort(tries.begin(), tries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> gardes;
  std::string derniere_cle;
  for (auto& [_, nom] : tries) {
    auto cle = cle_nom_logiciel(nom);
    // The empty key (a name written only in another script) says nothing about the name.
    if (!gardes.empty() && !cle.empty() && cle == derniere_cle) continue;
    derniere_cle = std::move(cle);
    gardes.push_back(std::move(nom));
  }
  return equivalences_logiciels(gardes);
}
