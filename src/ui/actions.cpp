#include "ui/actions.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "commun/commandes.h"
#include "logiciels/texte_utf8.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "plateforme/heure_locale.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/ecrans/regles_restauration.h"
#include "ui/taches_nouveau_pc.h"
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
  if (!app.bilan_restauration || app.bilan_restauration->index() != 0) return;
  auto& fichiers = std::get<0>(*app.bilan_restauration).first.mots_de_passe;
  for (const auto& f : fichiers) {
    (void)effacer_fichier_secret(f.chemin);
    std::error_code e;
    std::filesystem::remove(f.chemin.parent_path(), e);  // only an empty folder goes
  }
  fichiers.clear();
}

void attendre_ancien_pc(AppMigration& app) {
  const std::filesystem::path dossier = dossier_reception(app.sous_linux, maison_utilisateur(),
                                                          variable_environnement("SystemDrive"),
                                                          heure_locale("%Y-%m-%d_%H%M"));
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
  auto manifeste = lire_manifeste(dossier);
  if (!manifeste) {
    app.dialogue = Avis{manifeste.texte_erreur()};
    return;
  }
  app.coches_restauration = coches_depart_restauration(*manifeste, app.sous_linux);
  app.client = manifeste->client;
  app.technicien = manifeste->tech;
  app.code_restauration = code.value_or("");
  app.logiciels = lire_logiciels(dossier);
  app.manifeste = std::move(*manifeste);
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
    std::thread(tache_plan_linux, dossier, app.resultat_plan_linux).detach();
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
  std::thread(tache_logiciels_installes, app.etat_verification, app.erreur_verification, app.resultat_verification)
      .detach();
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
void demarrer_restauration(AppMigration&) {}
