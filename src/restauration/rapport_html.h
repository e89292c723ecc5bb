// The migration report: the printable page handed to the customer when a restore is over (old and new
// computer, people, what was restored, what is left to do, mail accounts, software, files left behind).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "elements/manifeste.h"
#include "logiciels/inventaire_logiciels.h"
#include "logiciels/restauration_windows.h"
#include "paquets_linux/plan.h"
#include "rapports/identite_rapport.h"
#include "restauration/bilan.h"

// `manuels`: the old PC's programs to reinstall by hand; `resultats`: the outcomes of the software installs.
std::string rapport_html(const BilanRestauration& bilan, const Manifeste& manifeste, const IdentiteRapport& identite,
                         const std::vector<LogicielRegistre>& manuels, const std::vector<ResultatLogiciel>& resultats);

// Bytes freed by the cleaning step, from the manifest's "nettoyage": a non-negative integer, or the sum of
// the non-negative integers of an object; absent for anything else.
std::optional<std::uint64_t> octets_nettoyage(const nlohmann::ordered_json& nettoyage);

// The section "Logiciels sous Linux" of a Linux restore's package plan.
std::string section_linux_html(const PlanLinux& plan);
