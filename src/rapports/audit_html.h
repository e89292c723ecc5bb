// The printable Linux-readiness page of an audit.
#pragma once

#include <string>
#include <string_view>

#include "audit/audit.h"

// Date as "%Y-%m-%d"; the computer's name is the subtitle.
std::string audit_html(const Audit& audit, std::string_view nom_ordinateur, std::string_view date);
