// The flow between the screens: the home screen's cards and tips, the return to the home screen, and
// the heading of each screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "ui/app_migration.h"

struct CarteAccueil {
  std::string_view icone;
  std::string_view titre;
  std::string_view description;
  Parcours parcours;
};

// The three mode cards; the restore card and its text follow the system (`linux`).
std::array<CarteAccueil, 3> cartes_accueil(bool linux);
// The four tips of the home screen for that system.
std::array<std::string_view, 4> conseils_accueil(bool linux);
inline constexpr std::string_view titre_accueil = "Que veux-tu faire sur cet ordinateur ?";
// Width of a card for the available width: (available - 32) / 3, at least 200 (points).
float largeur_carte_accueil(float disponible);

// The heading of a screen: its title, and what its progress display says on the progress screen.
struct TitreEcran {
  std::string titre;
  std::string sous_titre;
};
TitreEcran titre_ecran_courant(const AppMigration& app);

// The one way back to the home screen. Refused (nothing happens, false) while a progress display is
// open; otherwise stops a held reception, the measuring of the elements, erases the site-password files
// and shows the home screen. The mode, the elements, the ticks and the identity stay.
bool revenir_accueil(AppMigration& app);
