#ifdef _WIN32

#include "plateforme/fichiers.h"

// Not written yet for Windows (reparse points never followed, times to 100 ns): nothing is read or set.
std::optional<AttributsFichier> attributs_fichier(const std::filesystem::path&) { return std::nullopt; }

void fixer_date_ecriture(const std::filesystem::path&, double) {}

#endif
