#include "commun/machine.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>

#include "commun/texte.h"
#include "plateforme/aleatoire.h"
#include "plateforme/dossier_configuration.h"
#include "plateforme/environnement.h"
#include "plateforme/plateforme.h"
#include "socle/utf8.h"

namespace fs = std::filesystem;

std::string hex_aleatoire(std::size_t n_octets) {
  std::vector<unsigned char> octets(n_octets);
  octets_aleatoires_ou_arret(octets);
  static constexpr char chiffres[] = "0123456789abcdef";
  std::string r;
  r.reserve(n_octets * 2);
  for (unsigned char o : octets) {
    r.push_back(chiffres[o >> 4]);
    r.push_back(chiffres[o & 0x0f]);
  }
  return r;
}

std::string nom_machine() {
  if (auto v = variable_environnement("COMPUTERNAME"); v && utf8_valide(*v)) return *v;
  if constexpr (sous_linux) {
    if (auto contenu = lire_fichier_systeme("/etc/hostname"); contenu && utf8_valide(*contenu))
      return std::string(rogner(*contenu));
  }
  return "PC";
}

std::optional<fs::path> dossier_donnees() {
  auto racine = dossier_configuration_utilisateur();
  if (!racine) return std::nullopt;
  return *racine / "KorvanetMigration";
}

std::map<std::string, nlohmann::json> lire_interface() {
  std::map<std::string, nlohmann::json> r;
  auto dossier = dossier_donnees();
  if (!dossier) return r;
  std::ifstream f(*dossier / nom_fichier_interface, std::ios::binary);
  if (!f) return r;
  std::ostringstream texte;
  texte << f.rdbuf();
  if (f.bad()) return r;
  auto json = nlohmann::json::parse(texte.str(), nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return r;
  for (auto& [cle, valeur] : json.items()) r.emplace(cle, valeur);
  return r;
}
