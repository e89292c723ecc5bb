#include "plateforme/corbeille.h"

std::optional<EtatCorbeille> interroger_corbeille() { return std::nullopt; }

bool vider_corbeille() { return false; }
