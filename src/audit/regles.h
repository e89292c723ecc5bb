// The Linux-readiness audit: rules on the hardware inventory and the built-in reference table, ordered findings,
// overall verdict, best three distributions and the software equivalences.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "audit/audit.h"
#include "audit/sondes.h"

enum class Capacite64 { Non, Oui, Inconnue };

// The parsed rules table (JSON null when the built-in text does not parse).
const nlohmann::json& table_regles();

Audit auditer(const ResultatsSondes& sondes, const std::vector<std::string>& noms_logiciels);
// Capability and certainty ("certain", "probable" or "inconnu").
std::pair<Capacite64, std::string> verdict_cpu_64(const Inventaire& inventaire);
std::optional<std::uint64_t> serie_gpu(std::string_view nom);
bool correspond_liste_motifs(std::string_view texte, std::string_view cle);
Constat nouveau_constat(std::string id, std::string gravite, std::string titre, std::string detail,
                        std::string action, std::string sujet);
// Findings and distributions only, from an inventory (what auditer does after building it).
std::vector<Constat> constats_inventaire(const Inventaire& inventaire);
std::vector<Distro> distributions_recommandees(const Inventaire& inventaire);
std::string verdict_audit(const Inventaire& inventaire, const std::vector<Constat>& constats);

// The sentence that sums up a verdict for the technician ("ok", "warn", "inconnu", anything else blocked).
std::string phrase_verdict_audit(std::string_view verdict);
