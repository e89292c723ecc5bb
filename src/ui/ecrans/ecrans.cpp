#include "ui/ecrans/ecrans.h"

#include "ui/ecrans/accueil.h"
#include "ui/ecrans/flux.h"
#include "ui/widgets.h"

void panneau_central(AppMigration& app) {
  switch (app.ecran) {
    case Ecran::Nettoyage:
    case Ecran::ChoixElements:
    case Ecran::ChoixRestauration:
    case Ecran::RapportRestauration: ecran_provisoire(app); break;
    default: ecran_accueil_et_suite(app); break;
  }
}

void ecran_accueil_et_suite(AppMigration& app) {
  switch (app.ecran) {
    case Ecran::Accueil: ecran_accueil(app); break;
    default: ecran_provisoire(app); break;
  }
}

void ecran_provisoire(AppMigration& app) {
  const TitreEcran t = titre_ecran_courant(app);
  titre_ecran(app.palette[TexteSecondaire], t.titre, t.sous_titre);
}
