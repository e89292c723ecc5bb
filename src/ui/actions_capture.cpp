// The actions of the capture road: cleaning step, element choice and its site-password card.
#include <fmt/format.h>

#include <array>
#include <utility>

#include "commun/chemins.h"
#include "commun/texte.h"
#include "elements/autres_dossiers.h"
#include "elements/catalogue.h"
#include "elements/navigateurs.h"
#include "plateforme/ecriture_fichier.h"
#include "plateforme/environnement.h"
#include "plateforme/fichier_entrant.h"
#include "plateforme/fichiers.h"
#include "plateforme/processus.h"
#include "ui/actions.h"
#include "ui/ecrans/regles_capture.h"
#include "ui/taches_fenetre.h"
#include "win/profils.h"

namespace fs = std::filesystem;

namespace {

// USERPROFILE when set and not empty, else ".".
fs::path reference_utilisateur() {
  auto v = variable_environnement("USERPROFILE");
  if (v && !v->empty()) return chemin_utf8(*v);
  return ".";
}

// The first bytes of a file of outside input (links, pipes and devices refused).
Resultat<std::string> debut_fichier(const fs::path& chemin) {
  auto ouverture = ouvrir_lecture_entrante(chemin);
  if (auto* e = std::get_if<ErreurSysteme>(&ouverture)) return Erreur{e->texte};
  auto& source = *std::get<0>(ouverture);
  std::array<unsigned char, 64 * 1024> tampon{};
  std::size_t lus = 0;
  while (lus < tampon.size()) {
    auto r = source.lire(std::span<unsigned char>(tampon).subspan(lus));
    if (r.erreur) return Erreur{r.erreur->texte};
    if (r.lus == 0) break;
    lus += r.lus;
  }
  return std::string(reinterpret_cast<const char*>(tampon.data()), lus);
}

}  // namespace

void preparer_nettoyage(AppMigration& app) {
  if (app.arret_analyse) app.arret_analyse->store(true);
  std::vector<CategorieNettoyage> categories;
  for (auto& c : app.source_categories())
    if (c.present) categories.push_back(std::move(c));
  app.categories_nettoyage = categories;
  app.coches_nettoyage.clear();
  for (const auto& c : categories) app.coches_nettoyage.push_back(c.preselectionne);
  app.mesures_nettoyage = std::make_shared<TableMesuresNettoyage>();
  app.mesures_nettoyage->ecrire(std::vector<std::pair<bool, std::uint64_t>>(categories.size(), {false, 0}));
  app.analyse_terminee = std::make_shared<std::atomic<bool>>(false);
  app.arret_analyse = std::make_shared<std::atomic<bool>>(false);
  auto lance = lancer_fil([categories = std::move(categories), table = app.mesures_nettoyage,
                           fin = app.analyse_terminee, arret = app.arret_analyse,
                           contexte = app.contexte_nettoyage()]() mutable {
    tache_analyse_nettoyage(std::move(categories), table, fin, arret, std::move(contexte));
  });
  // No thread: nothing will be measured; the step stays usable.
  if (!lance) app.analyse_terminee->store(true);
}

void lancer_nettoyage(AppMigration& app) {
  std::vector<CategorieNettoyage> cochees = entrees_cochees(app.categories_nettoyage, app.coches_nettoyage);
  if (cochees.empty()) {
    passer_nettoyage(app);
    return;
  }
  auto progression = std::make_shared<Progression>();
  progression->total = total_nettoyage_selectionne(app.coches_nettoyage, app.mesures_nettoyage->lire());
  auto lance = lancer_fil([cochees = std::move(cochees), progression, contexte = app.contexte_nettoyage()]() mutable {
    tache_nettoyage(std::move(cochees), progression, std::move(contexte));
  });
  if (!lance) terminer_progression(*progression, lance.texte_erreur());
  ouvrir_progression(app, progression, "Nettoyage en cours", "Suppression des caches et fichiers temporaires",
                     GenreTache::Nettoyage);
}

void passer_nettoyage(AppMigration& app) {
  app.ecran = Ecran::ChoixElements;
  if (app.elements.empty()) {
    const bool ancien = profil_ancien_disque(app.dossiers_profil, app.profil);
    charger_elements_profil(app, app.profil, !ancien, !ancien);
  }
}

void lancer_mesure_elements(AppMigration& app) {
  if (app.arret_mesure) app.arret_mesure->store(true);
  app.arret_mesure = std::make_shared<std::atomic<bool>>(false);
  app.mesures_elements = std::make_shared<TableMesuresElements>();
  app.mesures_elements->ecrire(std::vector<std::optional<MesureElement>>(app.elements.size()));
  (void)lancer_fil([elements = app.elements, arret = app.arret_mesure, table = app.mesures_elements]() mutable {
    tache_mesure_elements(std::move(elements), arret, table);
  });
}

void charger_elements_profil(AppMigration& app, const fs::path& dossier, bool ce_pc, bool comparer) {
  if (app.arret_mesure) app.arret_mesure->store(true);
  effacer_fichiers_joints(app);
  app.profil_courant = comparer && meme_chemin(dossier, reference_utilisateur());
  app.profil_de_ce_pc = ce_pc;
  app.profil = dossier;
  app.elements = catalogue_elements(app.profil, app.profil_courant, ce_pc);
  app.coches_elements.clear();
  for (const auto& e : app.elements) app.coches_elements.push_back(e.coche);
  app.exports_mots_de_passe.clear();
  if (app.profil_courant)
    for (const auto& n : navigateurs_connus())
      if (n.chromium && est_dossier(dossier_navigateur(app.profil, n)))
        app.exports_mots_de_passe.push_back({std::nullopt, n.cle, n.nom, n.page_mots_de_passe});
  lancer_mesure_elements(app);
}

std::vector<Element> elements_selectionnes(AppMigration& app) {
  return app.mesures_elements->avec([&](const auto& mesures) {
    std::vector<Element> r;
    for (std::size_t i = 0; i < app.elements.size() && i < app.coches_elements.size(); ++i) {
      if (!app.coches_elements[i]) continue;
      Element e = app.elements[i];
      if (i < mesures.size() && mesures[i]) {
        e.taille = mesures[i]->first;
        e.fichiers = mesures[i]->second;
      }
      r.push_back(std::move(e));
    }
    return r;
  });
}

void ajouter_dossier(AppMigration& app) {
  demander_dossier(app, "Dossier à ajouter à la migration", app.profil, [](AppMigration& a, const fs::path& dossier) {
    if (dossier_deja_liste(a.elements, dossier)) {
      a.dialogue = Avis{std::string(texte_deja_liste)};
      return;
    }
    a.elements.push_back(element_autre_dossier(dossier, "Ajouté à la main.", true));
    a.coches_elements.push_back(true);
    lancer_mesure_elements(a);
  });
}

void choisir_autre_profil(AppMigration& app) {
  demander_dossier(app, "Dossier du profil (ex. E:\\Users\\Jean)", {}, [](AppMigration& a, const fs::path& dossier) {
    ajouter_profil_ancien_disque(a.dossiers_profil, dossier);
    charger_elements_profil(a, dossier, false, false);
  });
}

void choisir_profil(AppMigration& app, const fs::path& dossier) {
  if (meme_chemin(dossier, app.profil)) return;
  const bool ancien = profil_ancien_disque(app.dossiers_profil, dossier);
  charger_elements_profil(app, dossier, !ancien, !ancien);
}

void ouvrir_page_mots_de_passe(AppMigration& app, std::size_t ligne) {
  if (ligne >= app.exports_mots_de_passe.size()) return;
  const ExportMotsDePasse& l = app.exports_mots_de_passe[ligne];
  const Navigateur* n = navigateur_par_cle(l.cle);
  std::optional<fs::path> programme = n ? trouver_programme(*n) : std::nullopt;
  if (!programme) {
    app.dialogue = Avis{fmt::format("Ouvrez {} et tapez cette adresse : {}\n\nPuis « Exporter les mots de passe », et "
                                    "« Joindre le fichier… » ici.",
                                    l.nom, l.page_mots_de_passe)};
    return;
  }
  const std::vector<std::string> commande{programme->string(), l.page_mots_de_passe};
  (void)lancer_sans_attendre(commande);
  app.dialogue = Avis{fmt::format(
      "{} s'ouvre sur la page des mots de passe.\n\nCliquez sur « Exporter les mots de passe », enregistrez le fichier "
      ".csv (dans Téléchargements), puis revenez ici et cliquez sur « Joindre le fichier… ».\n\nLe fichier sera chiffré "
      "dans la migration et effacé de Téléchargements.",
      l.nom)};
}

void joindre_fichier_mots_de_passe(AppMigration& app, std::size_t ligne) {
  const fs::path depart = dossier_connu(app.profil, app.profil_courant, "Téléchargements");
  demander_fichier(app, "Fichier des mots de passe exporté (.csv)", {"Fichier CSV", {"csv"}}, depart,
                   [ligne](AppMigration& a, const fs::path& fichier) { joindre_si_export(a, ligne, fichier); });
}

void joindre_si_export(AppMigration& app, std::size_t ligne, const fs::path& fichier) {
  if (ligne >= app.exports_mots_de_passe.size()) return;
  auto debut = debut_fichier(fichier);
  if (!debut || !entete_export_mots_de_passe(premiere_ligne(*debut))) {
    app.dialogue = Avis{fmt::format(fmt::runtime(texte_pas_un_export), texte_chemin(fichier))};
    return;
  }
  app.exports_mots_de_passe[ligne].fichier = fichier;
  bool connu = false;
  for (const auto& f : app.fichiers_mots_de_passe_joints) connu = connu || f == fichier;
  if (!connu) app.fichiers_mots_de_passe_joints.push_back(fichier);
}

void effacer_fichiers_joints(AppMigration& app) {
  for (const auto& f : app.fichiers_mots_de_passe_joints) (void)effacer_fichier_secret(f);
  app.fichiers_mots_de_passe_joints.clear();
  for (auto& l : app.exports_mots_de_passe) l.fichier.reset();
}

// Filled with the destination step.
void demarrer_capture(AppMigration&, std::vector<Element>) {}
void fermer_programmes(const std::vector<std::string>&) {}
