/*
 * Runs the Windows restore job for one request: the generic job gets the winget packages and a
 * data phase made of a size estimate and the restore itself.
 */
#include "restauration/taches_restauration.h"

#include <utility>

#include "restauration/vers_windows.h"

void tache_restauration_windows(std::vector<Paquet> paquets, DemandeRestauration demande,
                                ProgressionPartagee progression, std::shared_ptr<EmplacementRestauration> emplacement) {
  // Both lambdas share one read-only copy of the request, which stays alive as long as either
  // lambda is kept.
  auto d = std::make_shared<const DemandeRestauration>(std::move(demande));
  PhaseDonneesWindows<BilanRestauration> donnees{
      [d] { return taille_selection(d->dossier, d->manifeste.elements, d->elements); },
      [d](Progression& p) { return restaurer_vers_windows(*d, p); }};
  tache_restauration_windows<BilanRestauration>(std::move(paquets), std::move(donnees), std::move(progression),
                                                std::move(emplacement));
}
