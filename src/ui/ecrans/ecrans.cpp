/*
 * Routes each frame to the drawing function of the screen held in `app.ecran`, split over two
 * switches. Every value not named in the first switch falls through to the second.
 */
#include "ui/ecrans/ecrans.h"

#include "ui/ecrans/accueil.h"
#include "ui/ecrans/choix_elements.h"
#include "ui/ecrans/choix_restauration.h"
#include "ui/ecrans/destination.h"
#include "ui/ecrans/fin_capture.h"
#include "ui/ecrans/nettoyage.h"
#include "ui/ecrans/progression.h"
#include "ui/ecrans/rapport_restauration.h"
#include "ui/ecrans/source_restauration.h"
#include "ui/ecrans/flux.h"
#include "ui/widgets.h"

void panneau_central(AppMigration& app) {
  switch (app.ecran) {
    case Ecran::Nettoyage: ecran_nettoyage(app); break;
    case Ecran::ChoixElements: ecran_choix_elements(app); break;
    case Ecran::RapportRestauration: ecran_rapport_restauration(app); break;
    case Ecran::ChoixRestauration: ecran_choix_restauration(app); break;
    // Home, progress, destination, end of capture and restore source go through here, along with
    // any screen not listed above.
    default: ecran_accueil_et_suite(app); break;
  }
}

void ecran_accueil_et_suite(AppMigration& app) {
  switch (app.ecran) {
    case Ecran::Accueil: ecran_accueil(app); break;
    case Ecran::Progression: ecran_progression(app); break;
    case Ecran::Destination: ecran_destination(app); break;
    case Ecran::FinCapture: ecran_fin_capture(app); break;
    case Ecran::SourceRestauration: ecran_source_restauration(app); break;
    // The waiting screen covers `AttenteAncienPc` and any value that no case above names.
    default: ecran_attente(app); break;
  }
}

void ecran_provisoire(AppMigration& app) {
  // The heading comes from the same table the flow uses, so this placeholder matches the final
  // title.
  const TitreEcran t = titre_ecran_courant(app);
  titre_ecran(app.palette[TexteSecondaire], t.titre, t.sous_titre);
}
