// The software inventory of a migration folder ("reglages/logiciels.json"): winget packages, registry
// programs, the programs to reinstall by hand; and the profile file of the sibling product Vendrix.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "socle/resultat.h"

struct Paquet {
  std::string nom;
  std::string id;
  std::string version;
  std::string source;  // "winget", "msstore" or empty
  friend bool operator==(const Paquet&, const Paquet&) = default;
};

struct LogicielRegistre {
  std::string nom;
  std::string version;
  std::string editeur;
  bool bruit = false;
  friend bool operator==(const LogicielRegistre&, const LogicielRegistre&) = default;
};

struct InventaireLogiciels {
  std::vector<Paquet> winget;
  std::vector<LogicielRegistre> registre;
  std::vector<LogicielRegistre> manuels;
};

// Keys of the JSON files, in this order (a record is also read from an array of its fields in this order).
template <class V>
void champs(V& v, Paquet& p) {
  v.enregistrement("Paquet");
  v("nom", p.nom);
  v("id", p.id);
  v("version", p.version);
  v("source", p.source);
}

template <class V>
void champs(V& v, LogicielRegistre& l) {
  v.enregistrement("LogicielRegistre");
  v("nom", l.nom);
  v("version", l.version);
  v("editeur", l.editeur);
  v("bruit", l.bruit);
}

template <class V>
void champs(V& v, InventaireLogiciels& i) {
  v.enregistrement("InventaireLogiciels");
  v("winget", i.winget);
  v("registre", i.registre);
  v("manuels", i.manuels);
}

// "reglages/logiciels.json" of a migration folder; a missing, unreadable or malformed file gives the empty
// inventory, as does one whose records would take more than three times its size (and 16 MiB). A root
// array (older layout) is the registry list alone.
InventaireLogiciels lire_logiciels(const std::filesystem::path& dossier_migration);
InventaireLogiciels analyser_logiciels(std::string_view texte);
// Pretty text of "reglages/logiciels.json".
Resultat<std::string> texte_logiciels(const InventaireLogiciels& inventaire);
// Adds the key and the array of program objects to the object being built.
void ecrire_logiciels_registre(nlohmann::ordered_json& objet, std::string_view cle,
                               const std::vector<LogicielRegistre>& liste);

// The profile of the sibling product Vendrix ("reglages/profil-vendrix.json"): keys in ascending byte order,
// the packages of the "winget" source (or of no source).
nlohmann::json profil_vendrix(std::string_view nom, const std::vector<Paquet>& winget);
Resultat<std::string> texte_profil_vendrix(std::string_view nom, const std::vector<Paquet>& winget);

// The capture's inventory of this PC: makes winget available when it is not (its failure ignored), lists
// the winget packages (none when winget is unusable) and the registry programs, and derives the by-hand list.
// `pause` runs between two winget tests of the activation.
InventaireLogiciels inventorier_logiciels();
InventaireLogiciels inventorier_logiciels(const std::function<void()>& pause);

// Registry programs that are not noise and whose key matches no winget key, exactly or as a prefix
// (either way) of a winget key longer than 4 bytes.
std::vector<LogicielRegistre> filtrer_manuels(const std::vector<LogicielRegistre>& registre,
                                              const std::vector<std::string>& cles_winget);
