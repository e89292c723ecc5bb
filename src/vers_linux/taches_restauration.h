// The Linux restore job as the window starts it: native packages then Flatpak apps first, then the data
// restore of the request. A worker-thread body reporting in the Windows job's slot.
#pragma once

#include <memory>
#include <vector>

#include "commun/progression.h"
#include "paquets_linux/restauration_linux.h"
#include "restauration/bilan.h"
#include "restauration/taches_restauration.h"

void tache_restauration_linux(std::vector<EntreePlan> natifs, std::vector<EntreePlan> flatpaks, PlanLinux plan,
                              DemandeRestauration demande, ProgressionPartagee progression,
                              std::shared_ptr<EmplacementRestauration> emplacement);
