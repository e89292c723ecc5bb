// What the side bar shows, as plain decisions: the title and the four steps of each mode, which step is
// the current one, and the foot lines.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "ui/app_migration.h"

struct EtapeParcours {
  std::string_view texte;
  std::span<const Ecran> ecrans;  // the screens that belong to the step
};

std::string_view titre_parcours(Parcours parcours);
// The four steps; the migration and the backup before formatting share one list.
std::span<const EtapeParcours> etapes_parcours(Parcours parcours);
// Index of the first step whose screens hold `ecran`; 0 when none does.
std::size_t etape_courante(Parcours parcours, Ecran ecran);

enum class EtatEtape { Faite, Courante, AVenir };
EtatEtape etat_etape(std::size_t etape, std::size_t courante);

// "   Version 3.0.0" and "   Mode administrateur" (three leading spaces).
std::string ligne_version();
inline constexpr std::string_view ligne_administrateur = "   Mode administrateur";

// The version of the program.
std::string_view version_programme();
