/*
 * Binds a restore request into the data phase of the Linux job template and runs it.
 */
#include "vers_linux/taches_restauration.h"

#include <utility>

#include "vers_linux/vers_linux.h"

void tache_restauration_linux(std::vector<EntreePlan> natifs, std::vector<EntreePlan> flatpaks, PlanLinux plan,
                              DemandeRestauration demande, ProgressionPartagee progression,
                              std::shared_ptr<EmplacementRestauration> emplacement) {
  // Shared so that both lambdas read one copy of the request.
  auto d = std::make_shared<const DemandeRestauration>(std::move(demande));
  PhaseDonneesLinux<BilanRestauration> donnees{
      [d] { return taille_selection_linux(d->dossier, d->manifeste.elements, d->elements); },
      [d](Progression& p) { return restaurer_vers_linux(*d, p); }, d->profil};
  tache_restauration_linux<BilanRestauration>(std::move(natifs), std::move(flatpaks), std::move(plan),
                                              std::move(donnees), std::move(progression), std::move(emplacement));
}
