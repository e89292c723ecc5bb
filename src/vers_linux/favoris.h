// Bookmarks of a Chromium-family profile ("Bookmarks", JSON) turned into a Netscape bookmark page that
// every browser imports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "socle/resultat.h"

// Links under a node: its "children" and every value of its "roots".
std::uint64_t compter_favoris(const nlohmann::ordered_json& noeud);
// Appends the lines of the node's children, indented by 4 x profondeur spaces, recursively.
void favoris_vers_html(const nlohmann::ordered_json& noeud, std::size_t profondeur, std::vector<std::string>& lignes);
// The whole page of a "Bookmarks" document, lines joined by line feeds with a final one.
std::string page_favoris(const nlohmann::ordered_json& document);
// "{browser}.html" for the element folder itself, "{browser} - {profile folder}.html" for a sub-folder.
std::string nom_page_favoris(std::string_view nom_navigateur, std::optional<std::string_view> sous_dossier);
struct PageFavoris {
  std::string texte;
  std::uint64_t liens = 0;
  std::string empreinte;  // BLAKE3 of the "Bookmarks" file read, lower-case hexadecimal
};
// The page of a "Bookmarks" file; nothing when there is no such file or it holds no link. A failure
// ("{path} : {reason}") when it cannot be read, is not JSON, or holds values that would take more than six
// times its size (and 16 MiB): bookmarks that are there are never "no bookmark".
Resultat<std::optional<PageFavoris>> page_de_favoris(const std::filesystem::path& bookmarks);
// Writes the page as `chemin`, its folder created when needed, never through a link planted under its name.
// The failure's text: "{path} : {reason}".
Resultat<void> ecrire_page_favoris(const PageFavoris& page, const std::filesystem::path& chemin);
