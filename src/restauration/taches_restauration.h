// The restore jobs as the window starts them: software first (winget on Windows; native packages then
// Flatpak apps on Linux), then the data restore of the request. Worker-thread bodies.
#pragma once

#include <memory>
#include <vector>

#include "commun/progression.h"
#include "logiciels/restauration_windows.h"
#include "paquets_linux/restauration_linux.h"
#include "restauration/bilan.h"

using IssueRestauration = IssueRestaurationWindows<BilanRestauration>;
using EmplacementRestauration = EmplacementRestaurationWindows<BilanRestauration>;

void tache_restauration_windows(std::vector<Paquet> paquets, DemandeRestauration demande,
                                ProgressionPartagee progression, std::shared_ptr<EmplacementRestauration> emplacement);

void tache_restauration_linux(std::vector<EntreePlan> natifs, std::vector<EntreePlan> flatpaks, PlanLinux plan,
                              DemandeRestauration demande, ProgressionPartagee progression,
                              std::shared_ptr<EmplacementRestauration> emplacement);
