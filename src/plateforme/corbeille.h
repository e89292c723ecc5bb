// The recycle bin of all drives (Windows only: "not available" answers on Linux).
#pragma once

#include <cstdint>
#include <optional>

struct EtatCorbeille {
  std::int64_t taille = 0;
  std::int64_t elements = 0;
};
// Absent when the query fails (always on Linux).
std::optional<EtatCorbeille> interroger_corbeille();
// False when the bin could not be emptied (always on Linux).
bool vider_corbeille();
