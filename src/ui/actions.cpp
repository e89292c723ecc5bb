#include "ui/actions.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "commun/chemins.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "plateforme/heure_locale.h"
#include "restauration/taches_restauration.h"
#include "socle/utf8.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/taches_fenetre.h"
#include "ui/taches_nouveau_pc.h"
#include "vers_linux/taches_restauration.h"
#include "win/profils.h"

namespace {

// A variable that is set and not empty.
std::optional<std::string> variable_remplie(std::string_view nom) {
  auto v = variable_environnement(nom);
  if (v && v->empty()) return std::nullopt;
  return v;
}

// The home of the user running the program: HOME, else USERPROFILE, else ".".
std::filesystem::path maison_utilisateur() {
  if (auto v = variable_remplie("HOME")) return chemin_utf8(*v);
  if (auto v = variable_remplie("USERPROFILE")) return chemin_utf8(*v);
  return ".";
}

}  // namespace

std::string minuscules_ascii(std::string texte) {
  for (char& c : texte)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return texte;
}

void choisir_parcours(AppMigration& app, Parcours parcours) {
  app.parcours = parcours;
  if (parcours == Parcours::Restauration) {
    app.ecran = Ecran::SourceRestauration;
    return;
  }
  app.vers_reseau = false;
  app.ecran = Ecran::Nettoyage;
  preparer_nettoyage(app);
}

void ouvrir_progression(AppMigration& app, ProgressionPartagee progression, std::string titre, std::string sous_titre,
                        GenreTache genre) {
  app.affichage_progression = AffichageProgression{std::move(titre), std::move(sous_titre), {}, std::move(progression),
                                                   genre};
  app.ecran = Ecran::Progression;
}

void effacer_exports_mots_de_passe(AppMigration& app) {
  effacer_fichiers_joints(app);
  effacer_mots_de_passe_dechiffres(app);
}

void effacer_mots_de_passe_dechiffres(AppMigration& app) {
  if (!app.bilan_restauration || app.bilan_restauration->index() != 0) return;
  auto& fichiers = std::get<0>(*app.bilan_restauration).first.mots_de_passe;
  for (const auto& f : fichiers) {
    (void)effacer_fichier_secret(f.chemin);
    std::error_code e;
    std::filesystem::remove(f.chemin.parent_path(), e);  // only an empty folder goes
  }
  fichiers.clear();
  std::get<0>(*app.bilan_restauration).first.verrou_mots_de_passe.reset();
}

void attendre_ancien_pc(AppMigration& app) {
  const std::filesystem::path nomme = dossier_reception(app.sous_linux, maison_utilisateur(),
                                                        variable_environnement("SystemDrive"),
                                                        heure_locale("%Y-%m-%d_%H%M"));
  // An earlier reception of the same minute (cut after its pairing) left its folder: never written into again.
  const std::filesystem::path dossier = premier_nom_libre(nomme, chemin_occupe);
  auto progression = std::make_shared<Progression>();
  auto reception = demarrer_reception(dossier, progression);
  if (!reception) {
    app.dialogue = Avis{reception.texte_erreur()};
    return;
  }
  if (app.reception && app.reception->arret) app.reception->arret->store(true);
  app.reception = std::move(*reception);
  app.progression_reception = std::move(progression);
  app.ecran = Ecran::AttenteAncienPc;
}

void ouvrir_migration(AppMigration& app, const std::filesystem::path& dossier, std::optional<std::string> code) {
  auto progression = std::make_shared<Progression>();
  app.resultat_ouverture = std::make_shared<EmplacementOuverture>();
  const Ecran retour = app.ecran == Ecran::Progression ? Ecran::SourceRestauration : app.ecran;
  app.ouverture = OuvertureEnCours{dossier, std::move(code), retour};
  auto lance = lancer_fil([dossier, linux = app.sous_linux, progression, slot = app.resultat_ouverture] {
    tache_ouverture_migration(dossier, linux, progression, slot);
  });
  if (!lance) terminer_progression(*progression, lance.texte_erreur());
  ouvrir_progression(app, progression, "Ouverture de la migration", fmt::format("Depuis : {}", texte_chemin(dossier)),
                     GenreTache::Ouverture);
}

void ouvrir_migration_maintenant(AppMigration& app, const std::filesystem::path& dossier,
                                 std::optional<std::string> code) {
  Progression progression;
  auto lue = lire_migration(dossier, app.sous_linux, progression);
  if (!lue) {
    app.dialogue = Avis{lue.texte_erreur()};
    return;
  }
  appliquer_migration(app, dossier, std::move(code), std::move(*lue));
}

void appliquer_migration(AppMigration& app, const std::filesystem::path& dossier, std::optional<std::string> code,
                         MigrationOuverte migration) {
  app.coches_restauration = std::move(migration.coches);
  // The identity fields are edited on one line: the manifest's texts as the screen shows them.
  app.client = texte_affiche(migration.manifeste.client);
  app.technicien = texte_affiche(migration.manifeste.tech);
  app.code_restauration = code.value_or("");
  app.logiciels = std::move(migration.logiciels);
  app.manifeste = std::move(migration.manifeste);
  app.lignes_restauration = std::move(migration.lignes);
  app.dossier_migration = dossier;
  if (app.sous_linux) {
    if (auto v = variable_environnement("KVT_CIBLE"))
      app.dossiers_cibles = {chemin_utf8(*v)};
    else
      app.dossiers_cibles = {maison_utilisateur()};
  } else {
    app.dossiers_cibles = profils_utilisateurs();
  }
  app.index_profil_cible = 0;
  app.paquets_a_installer.reset();
  app.coches_paquets.clear();
  if (app.sous_linux) {
    app.plan_reinstallation.reset();
    app.paquets_linux_installes.clear();
    app.coches_paquets_linux.clear();
    app.coches_flatpak.clear();
    app.resultat_plan_linux = std::make_shared<Partage<std::optional<ReponsePlanLinux>>>();
    (void)lancer_fil([dossier, maison = app.dossiers_cibles.front(), slot = app.resultat_plan_linux] {
      tache_plan_linux(dossier, maison, slot);
    });
  } else if (!app.logiciels.winget.empty()) {
    lancer_verification_logiciels(app);
  }
  app.ecran = Ecran::ChoixRestauration;
}

void lancer_verification_logiciels(AppMigration& app) {
  app.paquets_a_installer.reset();
  app.resultat_verification = std::make_shared<Partage<std::optional<ListePaquets>>>();
  app.etat_verification->ecrire("Vérification des logiciels déjà installés sur ce PC…");
  app.erreur_verification->ecrire(std::nullopt);
  (void)lancer_fil([etat = app.etat_verification, erreur = app.erreur_verification, slot = app.resultat_verification] {
    tache_logiciels_installes(etat, erreur, slot);
  });
}

std::vector<Paquet> paquets_manquants(const std::vector<Paquet>& paquets, const std::vector<std::string>& installes) {
  std::vector<Paquet> r;
  for (const auto& p : paquets)
    if (std::find(installes.begin(), installes.end(), minuscules_ascii(p.id)) == installes.end()) r.push_back(p);
  return r;
}

std::vector<Paquet> paquets_coches(AppMigration& app) {
  if (!app.paquets_a_installer || !*app.paquets_a_installer) return {};
  return entrees_cochees(**app.paquets_a_installer, app.coches_paquets);
}
void demarrer_restauration(AppMigration& app) {
  const std::vector<std::string> ids = ids_coches_restauration(app.manifeste, app.coches_restauration, app.sous_linux);
  const std::filesystem::path moi = chemin_utf8(variable_remplie("USERPROFILE").value_or("."));
  const std::filesystem::path cible =
      app.index_profil_cible < app.dossiers_cibles.size() ? app.dossiers_cibles[app.index_profil_cible] : moi;
  std::optional<std::string> code(rogner(app.code_restauration));
  if (code->empty()) code.reset();
  app.identite_rapport = IdentiteRapport{std::string(rogner(app.client)),
                                         std::string(rogner(app.technicien)),
                                         std::string(rogner(app.numero_bon)), texte_chemin(cible),
                                         heure_locale("%Y-%m-%d %H:%M"), cible};
  DemandeRestauration demande{app.dossier_migration, app.manifeste, ids, cible, code, meme_chemin(cible, moi)};
  auto progression = std::make_shared<Progression>();
  app.resultat_restauration = std::make_shared<EmplacementRestauration>();
  // With packages the progress counts them first; the bytes of the data are totalled by the job itself, so
  // that a large folder is never walked on the window's thread.
  Resultat<void> lance = succes();
  if (app.sous_linux) {
    std::vector<EntreePlan> natifs, flatpaks;
    PlanLinux plan;
    if (app.plan_reinstallation) {
      plan = *app.plan_reinstallation;
      natifs = entrees_cochees(plan.natifs, app.coches_paquets_linux);
      flatpaks = entrees_cochees(plan.flatpaks, app.coches_flatpak);
    }
    if (!natifs.empty() || !flatpaks.empty()) {
      progression->en_elements = true;
      progression->total = natifs.size() + flatpaks.size();
    }
    lance = lancer_fil([natifs = std::move(natifs), flatpaks = std::move(flatpaks), plan = std::move(plan),
                        demande = std::move(demande), progression, slot = app.resultat_restauration]() mutable {
      tache_restauration_linux(std::move(natifs), std::move(flatpaks), std::move(plan), std::move(demande),
                               progression, slot);
    });
  } else {
    std::vector<Paquet> paquets = paquets_coches(app);
    if (!paquets.empty()) {
      progression->en_elements = true;
      progression->total = paquets.size();
    }
    lance = lancer_fil([paquets = std::move(paquets), demande = std::move(demande), progression,
                        slot = app.resultat_restauration]() mutable {
      tache_restauration_windows(std::move(paquets), std::move(demande), progression, slot);
    });
  }
  if (!lance) terminer_progression(*progression, lance.texte_erreur());
  ouvrir_progression(app, progression, "Restauration en cours", fmt::format("Dans : {}", app.identite_rapport->cible),
                     GenreTache::Restauration);
}
