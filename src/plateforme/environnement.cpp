/*
 * Reads a small system file by delegating to lire_fichier_entier, on both platforms.
 */
#include "plateforme/environnement.h"

#include "plateforme/lecture.h"

std::optional<std::string> lire_fichier_systeme(const std::filesystem::path& chemin) {
  return lire_fichier_entier(chemin);
}
