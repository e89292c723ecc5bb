#ifdef _WIN32

#include "plateforme/corbeille.h"

// Not written yet for Windows: the query fails, nothing is emptied.
std::optional<EtatCorbeille> interroger_corbeille() { return std::nullopt; }

bool vider_corbeille() { return false; }

#endif
