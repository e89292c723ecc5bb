#include "plateforme/dossiers_connus.h"

#include "plateforme/interne.h"

// No known-folder service on this system: callers fall back to the profile's default sub-folders.
std::optional<std::filesystem::path> dossier_connu_systeme(DossierSysteme) { return std::nullopt; }
