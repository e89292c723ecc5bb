#include "reglages/reglages.h"

// Stand-ins until the software inventory and the audit are built: nothing is produced.
Resultat<ReglagesCaptures> inventaire_logiciels_reglage(const std::filesystem::path&) { return ReglagesCaptures{}; }
Resultat<ReglagesCaptures> audit_linux_reglage(const std::filesystem::path&) { return ReglagesCaptures{}; }
