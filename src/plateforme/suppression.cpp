/*
 * Compares an entry's volume and mount with its top folder's, bounding walks.
 */
#include "plateforme/suppression.h"

bool sur_le_montage_de(const InfosEntree& haut, const InfosEntree& entree) {
  return !entree.racine_montage && entree.volume == haut.volume && entree.montage == haut.montage;
}
