// The restore choice (screen 8): the migration opened, the identity band (target, customer, technician,
// work order, protection code), the lists of what can be restored and the "Restaurer" button with its checks.
#pragma once

#include <optional>
#include <string>

#include "ui/app_migration.h"
#include "ui/ecrans/regles_restauration.h"

void ecran_choix_restauration(AppMigration& app);
// The scrolling lists: Linux plan or winget packages, the elements by category, the site passwords. The long
// lists are drawn through the toolkit's list clipper: each of their lines is `hauteur_ligne_liste` points
// high and only the lines in view are laid out, so a frame costs the same for 50 elements or 50,000, and
// a draw list never holds more vertices than 16-bit indices reach (OpenGL 3.0 and 3.1 drivers).
void listes_choix_restauration(AppMigration& app);
inline constexpr float hauteur_ligne_liste = 26;
// The elements: a heading line per category with "tout / rien", a line per element with its tick and size,
// a line for its note (cut with "…" to the width).
void liste_elements_restauration(AppMigration& app, float disponible);
// "Restaurer" is enabled: the Linux plan is ready; on Windows the software check is over, or the folder
// lists no winget package.
bool restaurer_possible(const AppMigration& app);
// What a click on "Restaurer" does: a notice, the question "Programmes ouverts", or the start of the restore.
void cliquer_restaurer(AppMigration& app);
// The same checks from `depuis` on (an answered question is passed over).
void poursuivre_restauration(AppMigration& app, EtapeRestaurer depuis);
// The answer of the typed code's check when it is known for the code in the field; absent otherwise (blank
// code, no witness, answer still being computed).
std::optional<bool> etat_code_restauration(AppMigration& app);
