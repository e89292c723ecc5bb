// Element ids: the prefixes that tell an element's kind and the ids of the fixed elements.
#pragma once

#include <string_view>

// Ids made from a name or a key.
inline constexpr std::string_view prefixe_fichiers = "fichiers.";     // the seven known folders
inline constexpr std::string_view prefixe_onedrive = "fichiers.od.";  // their copies under OneDrive
inline constexpr std::string_view prefixe_autre = "autre.";           // extra folders and drives
inline constexpr std::string_view prefixe_navigateur = "nav.";        // the browsers, by key
inline constexpr std::string_view prefixe_appdata = "appdata.";       // application settings folders
inline constexpr std::string_view prefixe_reglages = "reglages.";     // the settings below

inline constexpr std::string_view id_courriel_outlook = "courriel.outlook";
inline constexpr std::string_view id_courriel_ost = "courriel.ost";
inline constexpr std::string_view id_courriel_signatures = "courriel.signatures";
inline constexpr std::string_view id_courriel_comptes = "courriel.comptes";
inline constexpr std::string_view id_courriel_thunderbird = "courriel.thunderbird";

inline constexpr std::string_view id_office_pensebetes = "office.pensebetes";
inline constexpr std::string_view id_office_modeles = "office.modeles";
inline constexpr std::string_view id_office_dictionnaire = "office.dictionnaire";
inline constexpr std::string_view id_office_blocs = "office.blocs";
inline constexpr std::string_view id_office_autocomplete = "office.autocomplete";
inline constexpr std::string_view id_office_polices = "office.polices";

inline constexpr std::string_view id_reglages_fond = "reglages.fond";
inline constexpr std::string_view id_reglages_wifi = "reglages.wifi";
inline constexpr std::string_view id_reglages_imprimantes = "reglages.imprimantes";
inline constexpr std::string_view id_reglages_logiciels = "reglages.logiciels";
inline constexpr std::string_view id_reglages_auditlinux = "reglages.auditlinux";
