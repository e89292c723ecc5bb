/*
 * Gathers facts about this computer and the program's own files. These are random hex strings, the
 * computer's name and the data folder under the user's configuration folder. It also parses
 * interface.json from that folder, where lire_interface turns a missing folder, a refused file or
 * bad JSON into an empty map.
 */
#include "commun/machine.h"

#include <optional>
#include <string_view>
#include <vector>

#include "commun/json.h"
#include "commun/texte.h"
#include "plateforme/aleatoire.h"
#include "plateforme/dossier_configuration.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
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
    // Each byte gives two digits, high half first, so 0x3c gives "3c" and the result is always 2 ×
    // n_octets characters.
    r.push_back(chiffres[o >> 4]);
    r.push_back(chiffres[o & 0x0f]);
  }
  return r;
}

std::string nom_machine() {
  // Checked first on every platform; a value that is not valid UTF-8 is passed over.
  if (auto v = variable_environnement("COMPUTERNAME"); v && utf8_valide(*v)) return *v;
  if constexpr (sous_linux) {
    if (auto contenu = lire_fichier_systeme("/etc/hostname"); contenu && utf8_valide(*contenu))
      return std::string(rogner(*contenu));
  }
  // Reached when no source gave valid UTF-8.
  return "PC";
}

std::optional<fs::path> dossier_donnees() {
  auto racine = dossier_configuration_utilisateur();
  if (!racine) return std::nullopt;
  return *racine / "KorvanetMigration";
}

std::map<std::string, nlohmann::json> lire_interface() {
  auto dossier = dossier_donnees();
  if (!dossier) return {};
  auto texte = lire_fichier_entrant(*dossier / nom_fichier_interface, taille_max_interface);
  if (!texte) return {};
  auto objet = lire_json<std::map<std::string, nlohmann::json>>(*texte);
  if (!objet) return {};
  return std::move(*objet);
}
