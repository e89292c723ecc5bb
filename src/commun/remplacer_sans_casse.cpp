#include "commun/remplacer_sans_casse.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "commun/texte.h"

namespace {

// One character of a text: its case-folded code point, or -1 with its bytes for a sequence that is not
// UTF-8 (such bytes match only the same bytes).
struct Caractere {
  std::int32_t plie = -1;
  std::string_view octets;
};

Caractere caractere(std::string_view texte, std::size_t& i) {
  const std::size_t debut = i;
  const std::int32_t c = lire_point_utf8(texte, i);
  return {c < 0 ? -1 : u_foldCase(c, U_FOLD_CASE_DEFAULT), texte.substr(debut, i - debut)};
}

bool meme_caractere(const Caractere& a, const Caractere& b) {
  if (a.plie < 0 || b.plie < 0) return a.plie == b.plie && a.octets == b.octets;
  return a.plie == b.plie;
}

// The end of the match of `motif` that begins at `debut` in `texte`, if there is one.
std::optional<std::size_t> fin_correspondance(std::string_view texte, std::size_t debut,
                                              const std::vector<Caractere>& motif) {
  std::size_t i = debut;
  for (const auto& attendu : motif) {
    if (i >= texte.size() || !meme_caractere(caractere(texte, i), attendu)) return std::nullopt;
  }
  return i;
}

}  // namespace

std::string remplacer_sans_casse(std::string_view texte, std::string_view motif, std::string_view remplacement) {
  if (motif.empty()) return std::string(texte);
  std::vector<Caractere> motif_plie;
  for (std::size_t i = 0; i < motif.size();) motif_plie.push_back(caractere(motif, i));

  std::string r;
  r.reserve(texte.size());
  std::size_t copie = 0;  // texte[copie, i) is still to be copied
  std::size_t i = 0;
  while (i < texte.size()) {
    if (auto fin = fin_correspondance(texte, i, motif_plie)) {
      r.append(texte.substr(copie, i - copie));
      r.append(remplacement);
      i = copie = *fin;
      continue;
    }
    (void)lire_point_utf8(texte, i);
  }
  r.append(texte.substr(copie));
  return r;
}
