// The walk of a system search that gives one entry at a time (Windows' FindFirstFile / FindNextFile).
#pragma once

#include <cstdint>
#include <optional>

// With the search's first entry already in `donnees`: `entree(donnees)` for it and each next one, which
// `suivante(donnees)` reads (false when it cannot: `derniere_erreur()` then says why, `fin` at the end of
// the search). The failure's code, or nothing when the search reached its end.
template <typename Donnees, typename Suivante, typename DerniereErreur, typename Entree>
std::optional<std::uint32_t> suivre_recherche(Donnees& donnees, Suivante&& suivante, DerniereErreur&& derniere_erreur,
                                              std::uint32_t fin, Entree&& entree) {
  do {
    entree(donnees);
  } while (suivante(donnees));
  // A failure ends the search as its end does: the entry in hand was given already.
  const std::uint32_t code = derniere_erreur();
  if (code != fin) return code;
  return std::nullopt;
}
