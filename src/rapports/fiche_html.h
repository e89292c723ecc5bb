// The capture sheet: the printable page that stays with the old PC or the backup disk after a capture
// (who, what, where, the protection code, the contents, the steps after formatting, signatures).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "elements/manifeste.h"

// The page of a capture; `enregistre_dans` is shown after "Enregistré dans" (the migration folder).
std::string fiche_html(const Manifeste& manifeste, std::string_view enregistre_dans,
                       const std::optional<std::string>& code_protection);

// The section of the online-only files left in the cloud (count, explanation, the first 40 paths);
// empty when the manifest counts none. Shared with the migration report.
std::string section_nuage_html(const Manifeste& manifeste);
