/*
 * Holds the static content and transitions shared by the screens: the home cards and tips per
 * system, the card width, the heading of each screen, and the guarded return to the home screen.
 * `revenir_accueil` stops background work and erases the exported passwords before switching
 * screens.
 */
#include "ui/ecrans/flux.h"

#include <algorithm>

#include "ui/actions.h"

// Only the third card depends on the system. Both variants keep the "recevoir" icon and the
// restore flow.
std::array<CarteAccueil, 3> cartes_accueil(bool linux) {
  return {{
      {"ecrans", "Ancien PC vers nouveau PC",
       "Capturer les fichiers, navigateurs, courriels, réglages et la liste des logiciels de cet ordinateur (ou "
       "d'un ancien disque branché), vers un disque externe / NAS ou directement au nouveau PC par le réseau.",
       Parcours::Migration},
      {"formatage", "Sauvegarde avant formatage",
       "Mettre de côté tout ce qu'il faut sur un disque externe avant de réinstaller Windows, avec une fiche "
       "imprimée. Après la réinstallation : « Restaurer ».",
       Parcours::Formatage},
      linux ? CarteAccueil{"recevoir", "Restaurer sur ce PC Linux",
                           "Remettre une migration ou une sauvegarde Windows sur ce PC Linux : fichiers dans les bons "
                           "dossiers, Firefox et Thunderbird, favoris, Wi-Fi, imprimantes, et installation des "
                           "équivalents Linux des logiciels.",
                           Parcours::Restauration}
            : CarteAccueil{"recevoir", "Restaurer / nouveau PC",
                           "Remettre une migration ou une sauvegarde depuis un dossier, ou recevoir les données de "
                           "l'ancien PC par le réseau. Les logiciels sont réinstallés avant les données.",
                           Parcours::Restauration},
  }};
}

std::array<std::string_view, 4> conseils_accueil(bool linux) {
  if (linux)
    return {
        "Lancer le logiciel dans la session de l'utilisateur qui reçoit les données (pas en administrateur).",
        "Depuis l'ancien PC Windows : Migration > « Ancien PC vers nouveau PC », vers un disque ou par le réseau "
        "vers ce PC.",
        "Pour mieux choisir la distribution : cocher « Audit pour un passage à Linux » pendant la capture sous "
        "Windows.",
        "Les logiciels viennent des dépôts de la distribution (mot de passe administrateur demandé une fois) ou de "
        "Flathub.",
    };
  return {
      "Lancer le logiciel dans la session de l'utilisateur à migrer (il demande les droits administrateur).",
      "Pour un vieux PC (Windows 7, PC qui ne démarre plus) : brancher son disque sur un autre PC et choisir "
      "« Autre dossier de profil ».",
      "Transfert direct : les deux PC sur le même réseau ; accepter le pare-feu pour les réseaux privés si Windows "
      "le demande.",
      "Les mots de passe Wi-Fi et des sites sont chiffrés dans la migration avec un code de protection.",
  };
}

// Three cards share the width after 32 points of gaps, with a 200-point minimum. For example, 932
// available gives (932 − 32) / 3 = 300, while 500 available gives 156, raised to 200.
float largeur_carte_accueil(float disponible) { return std::max((disponible - 32.0f) / 3.0f, 200.0f); }

TitreEcran titre_ecran_courant(const AppMigration& app) {
  switch (app.ecran) {
    case Ecran::Accueil: return {std::string(titre_accueil), ""};
    case Ecran::Nettoyage: return {"Étape 1 : nettoyage (facultatif)", ""};
    case Ecran::ChoixElements:
      return {app.parcours == Parcours::Formatage ? "Étape 2 : quoi sauvegarder" : "Étape 2 : quoi copier", ""};
    case Ecran::Destination: return {"Étape 3 : destination", ""};
    case Ecran::Progression:
      // On the progress screen, the open display's title and subtitle are used; "Progression" is
      // the fallback without one.
      if (app.affichage_progression)
        return {app.affichage_progression->titre, app.affichage_progression->sous_titre};
      return {"Progression", ""};
    case Ecran::FinCapture:
      return {app.parcours == Parcours::Formatage ? "Fin de la sauvegarde" : "Fin de la capture", ""};
    case Ecran::SourceRestauration: return {"D'où viennent les données ?", ""};
    case Ecran::AttenteAncienPc: return {"En attente de l'ancien PC…", ""};
    case Ecran::ChoixRestauration: return {"Choisir quoi restaurer", ""};
    case Ecran::RapportRestauration: return {"Rapport de restauration", ""};
  }
  // This is reached only for a value outside the enumerators listed above.
  return {"", ""};
}

bool revenir_accueil(AppMigration& app) {
  // The return is refused while a progress display is open, leaving the running task and the
  // screen untouched.
  if (app.affichage_progression) return false;
  if (app.reception) {
    // The stop flag is set before the reception is released, so whatever shares that flag is told
    // to stop.
    if (app.reception->arret) app.reception->arret->store(true);
    app.reception.reset();
  }
  if (app.arret_mesure) app.arret_mesure->store(true);
  // The site-password exports are erased on every accepted return home.
  effacer_exports_mots_de_passe(app);
  app.ecran = Ecran::Accueil;
  return true;
}
