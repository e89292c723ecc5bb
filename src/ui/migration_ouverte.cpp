/*
 * Opens a migration folder on a worker. lire_migration reads the manifest while reporting progress
 * and watching the cancel flag, then reads the software list and prepares the ticks and the list
 * lines. tache_ouverture_migration puts the outcome in the shared slot and ends the progression.
 * lignes_a_jour tells the window when lines built earlier no longer match its manifest.
 */
#include "ui/migration_ouverte.h"

#include <utility>

#include "ui/ecrans/regles_restauration.h"

LignesChoix lignes_choix_restauration(const Manifeste& manifeste, bool linux) {
  LignesChoix r;
  r.source = manifeste.elements.data();
  r.nombre = manifeste.elements.size();
  r.linux = linux;
  const auto& elements = manifeste.elements;
  // Each element gets one line, plus an optional heading and an optional note; twice the element
  // count is only a reservation.
  r.lignes.reserve(elements.size() * 2);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto index = static_cast<std::uint32_t>(i);
    // A heading starts each run of equal categories. For example, categories A, A, B give
    // Categorie 0, Element 0, Element 1, Categorie 2, Element 2, with the notes added. A category
    // split by another one gets a second heading.
    if (i == 0 || elements[i].cat != elements[i - 1].cat) r.lignes.push_back({GenreLigneChoix::Categorie, index});
    r.lignes.push_back({GenreLigneChoix::Element, index});
    if (!texte_affiche(note_element_restauration(elements[i], linux)).empty())
      r.lignes.push_back({GenreLigneChoix::Note, index});
  }
  return r;
}

bool lignes_a_jour(const LignesChoix& lignes, const Manifeste& manifeste, bool linux) {
  // The lines match when they point at the same element storage with the same size and the same
  // platform; a reallocated vector reads as changed.
  return lignes.source == manifeste.elements.data() && lignes.nombre == manifeste.elements.size() &&
         lignes.linux == linux;
}

Resultat<MigrationOuverte> lire_migration(const std::filesystem::path& dossier, bool linux, Progression& progression) {
  progression.etape.ecrire("Lecture de manifest.json…");
  auto manifeste = lire_manifeste(dossier, [&](std::uint64_t lus, std::uint64_t total) {
    progression.total.store(total);
    progression.fait.store(lus);
    return !progression.annuler.load();
  });
  if (!manifeste) return manifeste.erreur();
  // Checked even after a successful read, so a cancel that arrives at the very end still ends as
  // Annulee.
  if (progression.annuler.load()) return Erreur{"Ouverture annulée.", GenreErreur::Annulee};
  progression.fait.store(progression.total.load());
  progression.etape.ecrire("Lecture de la liste des logiciels…");
  MigrationOuverte m;
  m.logiciels = lire_logiciels(dossier);
  m.manifeste = std::move(*manifeste);
  m.coches = coches_depart_restauration(m.manifeste, linux);
  // The lines are built after the move, so `source` points at the buffer the stored manifest owns;
  // moving a vector keeps its buffer.
  m.lignes = lignes_choix_restauration(m.manifeste, linux);
  return m;
}

void tache_ouverture_migration(std::filesystem::path dossier, bool linux, ProgressionPartagee progression,
                               std::shared_ptr<EmplacementOuverture> emplacement) {
  auto lue = lire_migration(dossier, linux, *progression);
  std::optional<std::string> echec;
  if (lue) {
    emplacement->ecrire(IssueOuvertureMigration(std::in_place_index<0>, std::move(*lue)));
  } else {
    // The error text is taken for terminer_progression before the error itself is copied into the
    // slot.
    echec = lue.texte_erreur();
    emplacement->ecrire(IssueOuvertureMigration(std::in_place_index<1>, lue.erreur()));
  }
  terminer_progression(*progression, std::move(echec));
}
