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

// Links under a node: its "children" and every value of its "roots".
std::uint64_t compter_favoris(const nlohmann::ordered_json& noeud);
// Appends the lines of the node's children, indented by 4 x profondeur spaces, recursively.
void favoris_vers_html(const nlohmann::ordered_json& noeud, std::size_t profondeur, std::vector<std::string>& lignes);
// The whole page of a "Bookmarks" document, lines joined by line feeds with a final one.
std::string page_favoris(const nlohmann::ordered_json& document);
// "{browser}.html" for the element folder itself, "{browser} - {profile folder}.html" for a sub-folder.
std::string nom_page_favoris(std::string_view nom_navigateur, std::optional<std::string_view> sous_dossier);
// Reads `bookmarks` and, when it holds at least one link, writes its page as `page` (its folder created
// when needed). The number of links of a written page; nothing when unreadable, empty or not written.
std::optional<std::uint64_t> ecrire_page_favoris(const std::filesystem::path& bookmarks,
                                                 const std::filesystem::path& page);
