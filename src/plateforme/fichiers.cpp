#include "plateforme/fichiers.h"

double secondes_date_fichier(std::int64_t secondes, std::int64_t nanosecondes) {
  if (secondes < 0) return 0;
  return static_cast<double>(secondes) + static_cast<double>(nanosecondes / 100) * 100 / 1e9;
}

bool est_fichier_regulier(const std::filesystem::path& chemin) {
  auto a = attributs_fichier(chemin);
  return a && a->fichier;
}

bool est_dossier(const std::filesystem::path& chemin) {
  auto a = attributs_fichier(chemin);
  return a && a->dossier;
}

bool est_lien(const std::filesystem::path& chemin) {
  auto a = attributs_fichier(chemin);
  return a && a->lien;
}
