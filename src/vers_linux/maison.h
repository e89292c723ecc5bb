// The Linux home and desktop: XDG user folders, the wallpaper, paths shown relative to the home, one value
// out of an XML text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plateforme/proprietaire.h"

// Where the personal folder of that Windows label lives in this home: the XDG user folder for "Bureau",
// "Documents", "Images", "Musique", "Vidéos" and "Téléchargements", home/"Migration Windows"/label else
// (home/"Migration Windows"/"dossier" for a label that the refusing join does not accept).
std::filesystem::path dossier_xdg(const std::filesystem::path& maison, std::string_view label);
// The key/value pairs of a user-dirs.dirs text, in line order (comments and lines without '=' left out).
std::vector<std::pair<std::string, std::string>> paires_cle_valeur_xdg(std::string_view texte);
// "~/rest" for a path under the home, else the whole path.
std::string afficher_chemin_maison(const std::filesystem::path& maison, const std::filesystem::path& chemin);
// Sets the desktop wallpaper for the desktop named by XDG_CURRENT_DESKTOP; true when it was accepted. With
// `utilisateur`, the desktop's tools run as that user, in their session.
bool appliquer_fond_linux(const std::filesystem::path& image,
                          const std::optional<UtilisateurEnfant>& utilisateur = std::nullopt);
// The text of the first non-blank element <tag> (namespace prefix allowed), entities decoded.
std::optional<std::string> texte_balise_xml(std::string_view texte, std::string_view balise);
