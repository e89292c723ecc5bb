// A migration folder opened for a restore on a worker: its manifest read and checked, its software list,
// and what the restore choice draws from them (the ticks, the lines of the element list) prepared there,
// so that the window only takes the result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commun/progression.h"
#include "elements/manifeste.h"
#include "logiciels/inventaire_logiciels.h"
#include "socle/resultat.h"

// One line of the restore choice's element list. Every line has the same height, so that only the lines
// in view are laid out: a category's heading (before its first element), an element, the note under it.
enum class GenreLigneChoix : std::uint8_t { Categorie, Element, Note };
struct LigneChoix {
  GenreLigneChoix genre = GenreLigneChoix::Element;
  std::uint32_t element = 0;  // index in the manifest's elements
  bool operator==(const LigneChoix&) const = default;
};

// The lines of a manifest's elements and the list they were made from (its first element and size, and
// the platform), which tells when they must be made again.
struct LignesChoix {
  const ManElement* source = nullptr;
  std::size_t nombre = 0;
  bool linux = false;
  std::vector<LigneChoix> lignes;
};
LignesChoix lignes_choix_restauration(const Manifeste& manifeste, bool linux);
bool lignes_a_jour(const LignesChoix& lignes, const Manifeste& manifeste, bool linux);

// What the worker hands to the window.
struct MigrationOuverte {
  Manifeste manifeste;
  InventaireLogiciels logiciels;
  std::vector<bool> coches;  // coches_depart_restauration
  LignesChoix lignes;
};
using IssueOuvertureMigration = std::variant<MigrationOuverte, Erreur>;
using EmplacementOuverture = Partage<std::optional<IssueOuvertureMigration>>;

// Reads the folder: its manifest (lire_manifeste, the progression's `fait` following the bytes parsed out
// of `total`, its cancel flag stopping the reading), then reglages/logiciels.json. A cancelled reading is
// a failure of kind Annulee.
Resultat<MigrationOuverte> lire_migration(const std::filesystem::path& dossier, bool linux, Progression& progression);
// The job: lire_migration, its outcome stored in the slot, then the progression ended.
void tache_ouverture_migration(std::filesystem::path dossier, bool linux, ProgressionPartagee progression,
                               std::shared_ptr<EmplacementOuverture> emplacement);
