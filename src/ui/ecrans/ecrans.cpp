#include "ui/ecrans/ecrans.h"

#include "ui/ecrans/accueil.h"
#include "ui/ecrans/choix_restauration.h"
#include "ui/ecrans/source_restauration.h"
#include "ui/ecrans/flux.h"
#include "ui/widgets.h"

void panneau_central(AppMigration& app) {
  switch (app.ecran) {
    case Ecran::Nettoyage:
    case Ecran::ChoixElements:
    case Ecran::RapportRestauration: ecran_provisoire(app); break;
    case Ecran::ChoixRestauration: ecran_choix_restauration(app); break;
    default: ecran_accueil_et_suite(app); break;
  }
}

void ecran_accueil_et_suite(AppMigration& app) {
  switch (app.ecran) {
    case Ecran::Accueil: ecran_accueil(app); break;
    case Ecran::SourceRestauration: ecran_source_restauration(app); break;
    case Ecran::Destination:
    case Ecran::Progression:
    case Ecran::FinCapture: ecran_provisoire(app); break;
    default: ecran_attente(app); break;
  }
}

void ecran_provisoire(AppMigration& app) {
  const TitreEcran t = titre_ecran_courant(app);
  titre_ecran(app.palette[TexteSecondaire], t.titre, t.sous_titre);
}
