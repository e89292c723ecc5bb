#include "ui/actions.h"

#include <utility>

#include "plateforme/ecriture_fichier.h"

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

void attendre_ancien_pc(AppMigration&) {}
void ouvrir_migration(AppMigration&, const std::filesystem::path&, std::optional<std::string>) {}
void lancer_verification_logiciels(AppMigration&) {}
std::vector<Paquet> paquets_coches(AppMigration&) { return {}; }
void demarrer_restauration(AppMigration&) {}
