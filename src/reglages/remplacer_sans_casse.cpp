/*
 * Replaces every occurrence of a pattern regardless of case by searching a lowered copy and
 * copying pieces of the original between matches, so unmatched text keeps its case. When lowering
 * changes a length, it falls back to an exact-case replacement.
 */
#include "reglages/remplacer_sans_casse.h"

#include "commun/texte.h"

namespace {

// Scans `cherche` for `motif`; the pieces between matches come from `texte` (same positions).
std::string remplacer(std::string_view texte, std::string_view cherche, std::string_view motif,
                      std::string_view remplacement) {
  std::string r;
  r.reserve(texte.size());
  std::size_t debut = 0;
  for (;;) {
    // Matches are found in the lowered copy; because it has the same length, each position also
    // locates the piece of the original to copy.
    const std::size_t pos = cherche.find(motif, debut);
    if (pos == std::string_view::npos) break;
    r.append(texte.substr(debut, pos - debut));
    r.append(remplacement);
    debut = pos + motif.size();
  }
  r.append(texte.substr(debut));
  return r;
}

}  // namespace

std::string remplacer_sans_casse(std::string_view texte, std::string_view motif, std::string_view remplacement) {
  // An empty pattern would match at every position without advancing, so the text comes back
  // unchanged.
  if (motif.empty()) return std::string(texte);
  const std::string texte_min = minuscules(texte);
  const std::string motif_min = minuscules(motif);
  // When lowering changes a byte length, positions would no longer line up, so the search runs on
  // the original text with exact case.
  if (texte_min.size() != texte.size() || motif_min.size() != motif.size())
    return remplacer(texte, texte, motif, remplacement);
  // For example, "Mon MON mon" with pattern "mon" and replacement "X" gives "X X X".
  return remplacer(texte, texte_min, motif_min, remplacement);
}
