// Printers captured on Windows turned into CUPS queues through lpadmin (driverless IPP Everywhere).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commun/progression.h"
#include "reglages/restaurer_imprimantes.h"

// The CUPS queue name of a printer name: ASCII letters, digits and '-' kept, every other character '_',
// '_' trimmed at both ends, at most 60 characters.
std::string nom_file_impression(std::string_view nom);
// Adds the network printers of the migration folder; returns the detail of the "Imprimantes" line.
// Stops before the next printer once the job's cancel flag is up.
std::string restaurer_imprimantes_linux(const std::filesystem::path& dossier, Progression& progression,
                                        std::vector<std::string>& a_faire);
