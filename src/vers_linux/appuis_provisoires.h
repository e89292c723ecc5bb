// Stand-ins for two lookups of the Linux home module until it is merged: same behaviour, own namespace.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace provisoire {

// True when a folder of PATH holds something of that name that is not a folder.
bool chercher_dans_path(std::string_view nom);
// The text of the first non-blank element <tag> (namespace prefix allowed), entities decoded.
std::optional<std::string> texte_balise_xml(std::string_view texte, std::string_view balise);

}  // namespace provisoire
