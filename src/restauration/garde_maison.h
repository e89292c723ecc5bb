// A restore into a home that is not the program's user's (run as root into a user's home): what it
// writes there is written with the owner's rights and belongs to the owner, and a link of the home is
// followed only into a folder of the owner.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "plateforme/proprietaire.h"
#include "socle/resultat.h"

struct GardeMaison {
  std::filesystem::path maison;
  std::optional<Proprietaire> proprietaire;  // absent: the program's user's home, nothing to guard
  std::set<std::filesystem::path> dossiers_admis;  // folders already checked
};

// The guard of a restore into `maison`.
GardeMaison garder_maison(const std::filesystem::path& maison);

// The identity of the writes into the home (none when the home is the program's user's).
inline std::optional<Proprietaire> identite_ecriture(const GardeMaison* garde) {
  return garde ? garde->proprietaire : std::nullopt;
}

// Copies one file of the migration folder as `cible` in the home, its folder made when needed, under the
// rule on links and with the owner's rights. The failure's text: the refusal, or "{path} : {reason}".
Resultat<void> copier_dans_maison(GardeMaison& garde, const std::filesystem::path& source,
                                  const std::filesystem::path& cible, std::uint64_t taille_max);

// Gives what a program run by the restore wrote under `dossier` (itself included, links never followed)
// to the home's owner; nothing for the program's user's home.
void ceder_au_proprietaire(const GardeMaison& garde, const std::filesystem::path& dossier);

// Why `dossier` may not be written into: a link between the home and it leads to a folder that does not
// belong to the home's owner ("{link} : lien vers {folder}, qui n'appartient pas au propriétaire de la
// maison : non suivi"), or cannot be followed. Nothing when allowed, when the home is the program's user's,
// and for a folder outside the home. To be called under the owner's identity.
std::optional<std::string> lien_refuse(GardeMaison& garde, const std::filesystem::path& dossier);
