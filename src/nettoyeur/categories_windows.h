// The cleaning categories of a Windows PC, in display order: Windows' own caches and temporary files,
// two administrator cleanups, recent documents, four applications and the browsers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nettoyeur/categorie.h"

using DossierOptionnel = std::optional<std::filesystem::path>;

// The 48 categories, present or not. The language (LANGID) chooses takeown's answer letter; absent
// means the system's interface language.
std::vector<CategorieNettoyage> categories_nettoyage_windows();
std::vector<CategorieNettoyage> categories_nettoyage_windows(std::optional<std::uint16_t> langue);

std::vector<CategorieNettoyage> categories_navigateur_chromium(const std::string& nom,
                                                               const std::vector<DossierOptionnel>& bases,
                                                               const std::string& processus, bool base_est_profil);
std::vector<std::filesystem::path> dossiers_profil_chromium(const DossierOptionnel& base, bool base_est_profil);
std::vector<std::filesystem::path> dossiers_profil_firefox(const std::vector<DossierOptionnel>& bases_itinerantes);
CategorieNettoyage categorie_application(const std::string& id, const std::string& nom,
                                         const std::vector<DossierOptionnel>& candidats,
                                         const std::vector<std::string>& processus, const std::string& note);
std::vector<DossierOptionnel> chemins_caches_application(const std::vector<DossierOptionnel>& bases);
std::string cle_navigateur(std::string_view nom);
// The base with each non-empty piece of the relative path ('\' or '/' separated) appended.
DossierOptionnel joindre_chemin_env(const DossierOptionnel& base, std::string_view relatif);
// The letter takeown expects for "yes" in this interface language.
std::string lettre_oui(std::uint16_t langue);
