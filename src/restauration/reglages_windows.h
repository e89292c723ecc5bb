// The Windows settings restorers as the restore onto Windows calls them: Wi-Fi, printers, mail accounts,
// and the case-insensitive replacement used inside registry files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commun/progression.h"
#include "reglages/comptes.h"

std::string reglage_wifi(const std::filesystem::path& dossier_wifi, const std::optional<std::string>& code,
                         Progression& progression);
std::string reglage_imprimantes(const std::filesystem::path& dossier, Progression& progression,
                                std::vector<std::string>& a_faire);
std::vector<Compte> reglage_comptes_courriel(const std::filesystem::path& dossier);
std::string remplacement_sans_casse(std::string_view texte, std::string_view motif, std::string_view remplacement);
