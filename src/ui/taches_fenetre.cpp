#include "ui/taches_fenetre.h"

#include <system_error>
#include <thread>

#include "elements/catalogue.h"
#include "plateforme/bureau.h"

Resultat<void> lancer_fil(std::function<void()> corps) {
  try {
    std::thread(std::move(corps)).detach();
  } catch (const std::system_error& e) {
    return Erreur{e.what()};
  }
  return succes();
}

void tache_mesure_elements(std::vector<Element> elements, std::shared_ptr<std::atomic<bool>> arret,
                           std::shared_ptr<TableMesuresElements> table) {
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (arret->load()) return;
    Element& e = elements[i];
    std::pair<std::uint64_t, std::uint64_t> mesure{0, 0};
    if (!(e.reglage && e.sources.empty())) {
      mesurer_element(e, arret.get());
      if (arret->load()) return;
      mesure = {e.taille.value_or(0), e.fichiers.value_or(0)};
    }
    table->avec([&](auto& t) {
      if (i < t.size()) t[i] = mesure;
    });
  }
}

void rappel_mesure_nettoyage(const std::vector<CategorieNettoyage>& categories, TableMesuresNettoyage& table,
                             const EvenementNettoyage& evenement) {
  const auto* r = std::get_if<ResultatNettoyage>(&evenement);
  if (!r) return;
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
      false, categories, [&](const EvenementNettoyage& e) { rappel_mesure_nettoyage(categories, *table, e); }, false,
      contexte);
  if (!arret->load()) fin->store(true);
}

void rappel_nettoyage(Progression& progression, const EvenementNettoyage& evenement) {
  if (const auto* p = std::get_if<ProgresNettoyage>(&evenement)) {
    fixer_texte_partage(progression, p->texte);
    return;
  }
  progression.fait.fetch_add(std::get<ResultatNettoyage>(evenement).octets.value_or(0));
}

void tache_nettoyage(std::vector<CategorieNettoyage> categories, ProgressionPartagee progression,
                     ContexteNettoyage contexte) {
  {
    GardeEveil eveil;
    contexte.arret = [progression] { return progression->annuler.load(); };
    const std::uint64_t liberes = executer_nettoyage(
        true, categories, [&](const EvenementNettoyage& e) { rappel_nettoyage(*progression, e); }, true, contexte);
    progression->fait.store(liberes);
  }
  terminer_progression(*progression, std::nullopt);
}
