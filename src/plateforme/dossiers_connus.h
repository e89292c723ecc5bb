// The seven known folders of the user running the program, as the system places them
// (SHGetKnownFolderPath on Windows). Elsewhere the answer is absent and callers use their defaults.
// Tests put their own answers in place with `fixer_fournisseur_dossiers_connus`.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "plateforme/fournisseur.h"

enum class DossierSysteme { Bureau, Documents, Images, Musique, Videos, Telechargements, Favoris };

// The FOLDERID of a known folder, as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string_view identifiant_dossier_systeme(DossierSysteme d);

struct FournisseurDossiersConnus {
  std::function<std::optional<std::filesystem::path>(DossierSysteme)> chemin;
};

// Absent when the system gives no path.
std::optional<std::filesystem::path> chemin_dossier_systeme(DossierSysteme d);

GardeFournisseur<FournisseurDossiersConnus> fixer_fournisseur_dossiers_connus(FournisseurDossiersConnus f);
