#include "logiciels/inventaire_registre.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "commun/commandes.h"
#include "commun/ressources.h"
#include "commun/texte.h"
#include "logiciels/nom_logiciel.h"
#include "socle/utf8.h"

namespace {

constexpr std::uint64_t delai_script = 300;

std::string_view script_inventaire() {
  auto octets = ressource_embarquee("ressources/inventaire_registre.ps1");
  if (!octets) return {};
  return {reinterpret_cast<const char*>(octets->data()), octets->size()};
}

std::string texte_si_chaine(const nlohmann::json& objet, const char* cle) {
  if (!objet.is_object()) return {};
  auto it = objet.find(cle);
  if (it == objet.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

std::string joindre_mots(std::string_view texte) {
  std::string r;
  for (auto mot : mots(texte)) {
    if (!r.empty()) r.push_back(' ');
    r.append(mot);
  }
  return r;
}

}  // namespace

std::vector<LogicielRegistre> analyser_inventaire_registre(std::string_view sortie) {
  constexpr std::string_view debut = "<<<J";
  constexpr std::string_view fin = "J>>>";
  auto a = sortie.find(debut);
  if (a == std::string_view::npos) return {};
  a += debut.size();
  auto b = sortie.find(fin, a);
  if (b == std::string_view::npos) return {};
  std::string_view json_texte = rogner(sortie.substr(a, b - a));

  auto racine = nlohmann::json::parse(json_texte.begin(), json_texte.end(), nullptr, false);
  if (racine.is_discarded()) return {};
  std::vector<nlohmann::json> elements;
  if (racine.is_object())
    elements.push_back(std::move(racine));
  else if (racine.is_array())
    elements = racine.get<std::vector<nlohmann::json>>();
  else
    return {};

  std::vector<LogicielRegistre> liste;
  std::unordered_set<std::string> vus;
  for (const auto& e : elements) {
    std::string nom = joindre_mots(texte_si_chaine(e, "nom"));
    if (nom.empty()) continue;
    if (!vus.insert(minuscules(nom)).second) continue;
    LogicielRegistre l;
    l.version = texte_si_chaine(e, "version");
    l.editeur = texte_si_chaine(e, "editeur");
    l.bruit = est_bruit(nom);
    l.nom = std::move(nom);
    liste.push_back(std::move(l));
  }
  std::vector<std::pair<std::string, LogicielRegistre>> tri;
  tri.reserve(liste.size());
  for (auto& l : liste) tri.emplace_back(minuscules(l.nom), std::move(l));
  std::stable_sort(tri.begin(), tri.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  liste.clear();
  for (auto& [cle, l] : tri) liste.push_back(std::move(l));
  return liste;
}

std::vector<LogicielRegistre> inventaire_registre() {
  std::string_view script = script_inventaire();
  if (script.empty()) return {};
  return analyser_inventaire_registre(lancer_powershell(script, delai_script).texte);
}
