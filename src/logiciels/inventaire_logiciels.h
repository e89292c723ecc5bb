// The software inventory of a migration folder ("reglages/logiciels.json"): winget packages, registry
// programs, the programs to reinstall by hand; and the profile file of the sibling product Vendrix.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct Paquet {
  std::string nom;
  std::string id;
  std::string version;
  std::string source;  // "winget", "msstore" or empty
};

struct LogicielRegistre {
  std::string nom;
  std::string version;
  std::string editeur;
  bool bruit = false;
};

struct InventaireLogiciels {
  std::vector<Paquet> winget;
  std::vector<LogicielRegistre> registre;
  std::vector<LogicielRegistre> manuels;
};

// Registry programs that are not noise and whose key matches no winget key, exactly or as a prefix
// (either way) of a winget key longer than 4 bytes.
std::vector<LogicielRegistre> filtrer_manuels(const std::vector<LogicielRegistre>& registre,
                                              const std::vector<std::string>& cles_winget);
