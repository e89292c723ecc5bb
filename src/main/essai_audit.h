// "--essai-audit [folder of saved probe outputs] [page path]": the Linux-readiness audit from the command line.
#pragma once

#include <string>
#include <vector>

// Arguments with the switch first; always runs (returns true).
bool essai_audit(const std::vector<std::string>& arguments);
