// Asks this system's package managers which planned packages are already installed or cannot be had:
// installed ones leave the plan (their labels are returned), unavailable natives fall back to Flatpak.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commun/commandes.h"
#include "paquets_linux/plan.h"

// The availability rule on a package manager's answer (exit code, standard output) for a family.
bool paquet_disponible(std::string_view famille, const ResultatCommande& reponse);
// The installed and availability checks of one native package; false when the family has no such check.
bool paquet_installe(std::string_view famille, const std::string& paquet);
bool paquet_propose(std::string_view famille, const std::string& paquet);

// Checks every native package then every Flatpak application of the plan, changing it in place; returns
// the labels of what is already installed, natives first. The Flatpak applications are looked for as the
// owner of `maison`, the home restored into, whose they become when installed. Never fails.
std::vector<std::string> verifier_paquet(PlanLinux& plan, const std::vector<Correspondance>& correspondances,
                                         const std::filesystem::path& maison = {});
