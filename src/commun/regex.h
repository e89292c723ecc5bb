// Compiled regular expressions (PCRE2: UTF with Unicode classes, '$' only at the very end of the text).
// A compiled pattern is read-only and shared by any number of threads; each search uses its own match data.
// Fixed patterns live in function-local static tables, built once on first use.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

// One compiled pattern. An empty one (a pattern that did not compile) matches nothing.
struct Motif {
  std::shared_ptr<const pcre2_real_code_8> code;
};

// One match: byte offsets of the whole match and the text of each group ([0] is the whole match;
// a group that took no part is absent).
struct Trouvaille {
  std::size_t debut = 0;
  std::size_t fin = 0;
  std::vector<std::optional<std::string>> groupes;
};

// Never fails: a pattern that does not compile gives an empty `Motif`.
Motif compiler_motif(std::string_view motif);
bool motif_valide(const Motif& motif);
// Compiles each pattern in order, leaving out those that do not compile.
std::vector<Motif> compiler_motifs(std::span<const std::string_view> motifs);

// True when the pattern matches somewhere in the text.
bool correspond(const Motif& motif, std::string_view texte);
// The first match at or after byte `depart`.
std::optional<Trouvaille> chercher_motif(const Motif& motif, std::string_view texte, std::size_t depart = 0);
// Every match, left to right and without overlap, replaced by `remplacement` taken literally.
std::string remplacer_motif(const Motif& motif, std::string_view texte, std::string_view remplacement);
