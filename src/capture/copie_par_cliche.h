// A file that another program holds open, read through the shadow copy of its volume and handed to the
// capture's destination.
#pragma once

#include <string_view>

#include "capture/destination.h"
#include "capture/fichier_a_envoyer.h"
#include "commun/progression.h"
#include "vss/cliches.h"

inline constexpr std::string_view texte_fichier_ouvert =
    "fichier ouvert par un programme (fermez-le, ou cochez la copie par cliché)";

// Reads the file through a shadow copy of its volume and hands it to the destination; `Source` with
// `texte_fichier_ouvert` whenever that is not possible.
ResultatEnvoi copie_par_cliche(const FichierAEnvoyer& fichier, Progression& progression, CacheCliches& cache,
                               DestinationCapture& destination);
