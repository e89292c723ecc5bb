/*
 * Bodies of the worker threads the window starts, each taking its inputs by value. Each shares
 * with the window only through shared pointers: stop and end flags, measure tables, result slots
 * and the Progression whose `fait`, text, `annuler` and `termine` the window reads. lancer_fil
 * starts a detached thread. The measure and analysis jobs write into tables by index. The
 * cleaning, capture and send jobs hold a GardeEveil only while they work and report their end
 * after its scope closes. A capture's outcome is written to its slot before terminer_progression,
 * so whoever waits for the end finds it there.
 */
#include "ui/taches_fenetre.h"

#include <system_error>
#include <thread>

#include "commun/chemins.h"
#include "elements/catalogue.h"
#include "reseau/destination_reseau.h"
#include "reseau/envoi.h"
#include "plateforme/bureau.h"

// A thread that cannot be created becomes an Erreur carrying the system message; the thread is
// detached, so its data must stay alive through what it captures.
Resultat<void> lancer_fil(std::function<void()> corps) {
  try {
    std::thread(std::move(corps)).detach();
  } catch (const std::system_error& e) {
    return Erreur{e.what()};
  }
  return succes();
}

void tache_mesure_elements(std::vector<Element> elements, std::shared_ptr<std::atomic<bool>> arret,
                           std::shared_ptr<TableMesuresElements> table, FichiersEcartes ecartes) {
  // Entry i of the table belongs to element i; writes beyond the table's size are dropped.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    // Stop is checked before each element and again after measuring, so a stopped measure is never
    // written.
    if (arret->load()) return;
    Element& e = elements[i];
    std::pair<std::uint64_t, std::uint64_t> mesure{0, 0};
    // A setting with no sources is recorded as 0 bytes and 0 files without calling
    // mesurer_element.
    if (!(e.reglage && e.sources.empty())) {
      mesurer_element(e, arret.get(), &ecartes);
      if (arret->load()) return;
      // A missing size or file count is recorded as 0.
      mesure = {e.taille.value_or(0), e.fichiers.value_or(0)};
    }
    table->avec([&](auto& t) {
      if (i < t.size()) t[i] = mesure;
    });
  }
}

void rappel_mesure_nettoyage(const std::vector<CategorieNettoyage>& categories, TableMesuresNettoyage& table,
                             const EvenementNettoyage& evenement) {
  // Only results fill the table; progress events are ignored during analysis.
  const auto* r = std::get_if<ResultatNettoyage>(&evenement);
  if (!r) return;
  // The first category with the result's id gets {true, bytes}; a result whose id matches no
  // category changes nothing.
  for (std::size_t i = 0; i < categories.size(); ++i) {
    if (categories[i].id != r->id) continue;
    table.avec([&](auto& t) {
      if (i < t.size()) t[i] = {true, r->octets.value_or(0)};
    });
    return;
  }
}

void tache_analyse_nettoyage(std::vector<CategorieNettoyage> categories, std::shared_ptr<TableMesuresNettoyage> table,
                             std::shared_ptr<std::atomic<bool>> fin, std::shared_ptr<std::atomic<bool>> arret,
                             ContexteNettoyage contexte) {
  contexte.arret = [arret] { return arret->load(); };
  executer_nettoyage(
      ModeNettoyage::Analyse, categories,
      [&](const EvenementNettoyage& e) { rappel_mesure_nettoyage(categories, *table, e); },
      InviteAdministrateur::Interdite, contexte);
  // `fin` is raised only for an analysis that was not stopped, so a stopped table is never taken
  // as complete.
  if (!arret->load()) fin->store(true);
}

void rappel_nettoyage(Progression& progression, const EvenementNettoyage& evenement) {
  if (const auto* p = std::get_if<ProgresNettoyage>(&evenement)) {
    fixer_texte_partage(progression, p->texte);
    return;
  }
  // Any event other than progress is a result, and its bytes add up in `fait`, e.g. results of 100
  // and 50 bytes give 150.
  progression.fait.fetch_add(std::get<ResultatNettoyage>(evenement).octets.value_or(0));
}

void tache_nettoyage(std::vector<CategorieNettoyage> categories, ProgressionPartagee progression,
                     ContexteNettoyage contexte) {
  {
    GardeEveil eveil;
    contexte.arret = [progression] { return progression->annuler.load(); };
    const std::uint64_t liberes = executer_nettoyage(
        ModeNettoyage::Nettoyage, categories,
        [&](const EvenementNettoyage& e) { rappel_nettoyage(*progression, e); }, InviteAdministrateur::Permise,
        contexte);
    // The total executer_nettoyage returns replaces the running sum.
    progression->fait.store(liberes);
  }
  // The end is reported after the guard's scope has closed.
  terminer_progression(*progression, std::nullopt);
}

namespace {

void ranger_issue(Resultat<BilanCapture> r, Progression& p, EmplacementCapture& emplacement) {
  if (r) {
    emplacement.ecrire(std::variant<BilanCapture, std::string>(std::in_place_index<0>, std::move(*r)));
    terminer_progression(p, std::nullopt);
  } else {
    const std::string texte = r.texte_erreur();
    emplacement.ecrire(std::variant<BilanCapture, std::string>(std::in_place_index<1>, texte));
    terminer_progression(p, texte);
  }
}

}  // namespace

void tache_capture_dossier(std::filesystem::path dossier, std::vector<Element> elements, std::filesystem::path profil,
                           OptionsCapture options, ProgressionPartagee progression,
                           std::shared_ptr<EmplacementCapture> emplacement, bool profil_courant) {
  // Starts as an error, so every path leaves a defined outcome.
  Resultat<BilanCapture> r = Erreur{};
  {
    GardeEveil eveil;
    fixer_texte_partage(*progression, "Préparation…");
    // A folder that cannot be created becomes the outcome's error text, and nothing is captured.
    auto cree = creer_dossier(dossier);
    if (!cree)
      r = Erreur{cree.texte_erreur()};
    else
      r = capturer_vers_dossier(elements, dossier, *progression, profil, profil_courant, options);
  }
  ranger_issue(std::move(r), *progression, *emplacement);
}

void tache_envoi(std::string adresse, std::string code, std::vector<Element> elements, std::filesystem::path profil,
                 OptionsCapture options, ProgressionPartagee progression,
                 std::shared_ptr<EmplacementCapture> emplacement, std::uint64_t total, bool profil_courant) {
  Resultat<BilanCapture> r = Erreur{};
  {
    GardeEveil eveil;
    fixer_texte_partage(*progression, "Connexion au nouveau PC…");
    // The connection watches `annuler`, so a cancel also interrupts the connection itself.
    auto canal = connecter_nouveau_pc(adresse, code, total, {}, &progression->annuler);
    if (!canal)
      r = Erreur{canal.texte_erreur()};
    else
      r = executer_capture(elements, std::make_unique<DestinationReseau>(std::move(*canal)), *progression, profil,
                           profil_courant, options);
  }
  ranger_issue(std::move(r), *progression, *emplacement);
}
