// The Windows restore job as the window starts it: winget packages first, then the data restore of the
// request. A worker-thread body; the Linux job is vers_linux/taches_restauration.h.
#pragma once

#include <memory>
#include <vector>

#include "commun/progression.h"
#include "logiciels/restauration_windows.h"
#include "restauration/bilan.h"

using IssueRestauration = IssueRestaurationWindows<BilanRestauration>;
using EmplacementRestauration = EmplacementRestaurationWindows<BilanRestauration>;

void tache_restauration_windows(std::vector<Paquet> paquets, DemandeRestauration demande,
                                ProgressionPartagee progression, std::shared_ptr<EmplacementRestauration> emplacement);
