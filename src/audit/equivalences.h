// Windows-to-Linux software equivalences from the built-in base: one Correspondance per program that is not noise,
// the programs without a Linux solution first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "audit/audit.h"
#include "commun/regex.h"

// The parsed base (JSON null when the built-in text does not parse).
const nlohmann::json& base_equivalences();

struct EntreeIndex {
  const nlohmann::json* entree;
  std::vector<Motif> fragments;
};
const std::vector<Motif>& motifs_bruit_base();
const std::vector<EntreeIndex>& index_correspondances();

// "(?i)" with word boundaries around the escaped, trimmed fragment when it starts/ends with a letter or digit.
std::string expression_fragment(std::string_view fragment);

std::vector<Correspondance> correspondances_logiciels(const std::vector<std::string>& noms);
std::vector<Correspondance> equivalences_logiciels(const std::vector<std::string>& noms);
bool ordre_verdict(const Correspondance& a, const Correspondance& b);
// French text of a localised value ("fr", else "en"), or the string itself.
std::string texte_localise(const nlohmann::json& valeur);
