/*
 * Wraps 8-bit PCRE2. compiler_motif builds shared, read-only compiled code, and each search makes
 * its own match data from the pattern, calls une_recherche and reads offsets from the output
 * vector. remplacer_motif walks the text through suivante, which forbids an empty match where the
 * previous match ended so the loop always advances. With an empty Motif, correspond gives false,
 * chercher_motif gives nothing and remplacer_motif returns the text unchanged.
 */
#include "commun/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

struct LibererCode {
  // Motif holds a pointer to const, while pcre2_code_free takes a non-const one.
  void operator()(const pcre2_code* c) const { pcre2_code_free(const_cast<pcre2_code*>(c)); }
};

struct LibererDonnees {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using DonneesCorrespondance = std::unique_ptr<pcre2_match_data, LibererDonnees>;

struct LibererContexte {
  void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};

// One search from `depart`; `options` as pcre2_match takes them. Absent when nothing matches.
std::optional<std::pair<std::size_t, std::size_t>> une_recherche(const pcre2_code* code, pcre2_match_data* donnees,
                                                                  std::string_view texte, std::size_t depart,
                                                                  uint32_t options) {
  if (depart > texte.size()) return std::nullopt;
  // An empty view may carry a null pointer; PCRE2 is given a real one with length zero instead.
  const char* sujet = texte.data() ? texte.data() : "";
  int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(sujet), texte.size(), depart, options, donnees, nullptr);
  // No match and a matching error both read as absent.
  if (rc < 0) return std::nullopt;
  PCRE2_SIZE* v = pcre2_get_ovector_pointer(donnees);
  if (v[0] > v[1] || v[1] > texte.size()) return std::nullopt;  // \K tricks: not used by our patterns
  return std::make_pair(static_cast<std::size_t>(v[0]), static_cast<std::size_t>(v[1]));
}

// The next match at or after `depart`; no empty match right at the end of the previous match.
std::optional<std::pair<std::size_t, std::size_t>> suivante(const pcre2_code* code, pcre2_match_data* donnees,
                                                            std::string_view texte, std::size_t depart,
                                                            std::optional<std::size_t> fin_precedente) {
  // PCRE2_NOTEMPTY_ATSTART still allows an empty match further on, and a non-empty match right at
  // `depart`.
  uint32_t options = (fin_precedente && *fin_precedente == depart) ? PCRE2_NOTEMPTY_ATSTART : 0;
  return une_recherche(code, donnees, texte, depart, options);
}

DonneesCorrespondance donnees_pour(const pcre2_code* code) {
  return DonneesCorrespondance(pcre2_match_data_create_from_pattern(code, nullptr));
}

}  // namespace

Motif compiler_motif(std::string_view motif) {
  std::unique_ptr<pcre2_compile_context, LibererContexte> contexte(pcre2_compile_context_create(nullptr));
  if (!contexte) return {};
  // Only "\n" counts as a line ending.
  pcre2_set_newline(contexte.get(), PCRE2_NEWLINE_LF);
  int erreur = 0;
  PCRE2_SIZE position = 0;
  const char* texte = motif.data() ? motif.data() : "";
  // With PCRE2_MATCH_INVALID_UTF, invalid UTF-8 in a subject is not an error; matches simply
  // cannot span it.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(texte), motif.size(),
                                   PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF, &erreur,
                                   &position, contexte.get());
  // The error code and position are dropped; the caller only sees an empty Motif.
  if (!code) return {};
  return Motif{std::shared_ptr<const pcre2_code>(code, LibererCode{})};
}

bool motif_valide(const Motif& motif) { return motif.code != nullptr; }

std::vector<Motif> compiler_motifs(std::span<const std::string_view> motifs) {
  std::vector<Motif> liste;
  liste.reserve(motifs.size());
  for (auto m : motifs) {
    Motif c = compiler_motif(m);
    // Dropped patterns shift the rest, so an index in the result need not match the same index in
    // `motifs`.
    if (motif_valide(c)) liste.push_back(std::move(c));
  }
  return liste;
}

bool correspond(const Motif& motif, std::string_view texte) {
  if (!motif.code) return false;
  auto donnees = donnees_pour(motif.code.get());
  if (!donnees) return false;
  return une_recherche(motif.code.get(), donnees.get(), texte, 0, 0).has_value();
}

std::optional<Trouvaille> chercher_motif(const Motif& motif, std::string_view texte, std::size_t depart) {
  if (!motif.code) return std::nullopt;
  auto donnees = donnees_pour(motif.code.get());
  if (!donnees) return std::nullopt;
  auto m = une_recherche(motif.code.get(), donnees.get(), texte, depart, 0);
  if (!m) return std::nullopt;
  Trouvaille t;
  t.debut = m->first;
  t.fin = m->second;
  uint32_t paires = pcre2_get_ovector_count(donnees.get());
  uint32_t groupes = 0;
  pcre2_pattern_info(motif.code.get(), PCRE2_INFO_CAPTURECOUNT, &groupes);
  PCRE2_SIZE* v = pcre2_get_ovector_pointer(donnees.get());
  // Entry 0 is the whole match, so a pattern with two capturing groups gives three entries.
  for (uint32_t i = 0; i <= groupes; ++i) {
    // An unset group, a guarded bad pair or a pair beyond the match data is stored as absent.
    if (i >= paires || v[2 * i] == PCRE2_UNSET || v[2 * i] > v[2 * i + 1] || v[2 * i + 1] > texte.size()) {
      t.groupes.emplace_back(std::nullopt);
    } else {
      t.groupes.emplace_back(std::string(texte.substr(v[2 * i], v[2 * i + 1] - v[2 * i])));
    }
  }
  return t;
}

std::string remplacer_motif(const Motif& motif, std::string_view texte, std::string_view remplacement) {
  if (!motif.code) return std::string(texte);
  auto donnees = donnees_pour(motif.code.get());
  if (!donnees) return std::string(texte);
  std::string resultat;
  resultat.reserve(texte.size());
  std::size_t copie = 0;  // end of the text already copied
  std::size_t depart = 0;
  std::optional<std::size_t> fin_precedente;
  // Example with "a*", "baa" and "X": the empty match at 0 gives "X"; the next search may not be
  // empty at 0, so it finds "aa" at 1 to 3 and gives "bX"; at 3 nothing non-empty is left. The
  // result is "XbX".
  while (auto m = suivante(motif.code.get(), donnees.get(), texte, depart, fin_precedente)) {
    // Copies the unmatched text between the previous match and this one.
    resultat.append(texte.substr(copie, m->first - copie));
    resultat.append(remplacement);
    copie = m->second;
    fin_precedente = m->second;
    depart = m->second;
  }
  // Adds whatever follows the last match, or the whole text when nothing matched.
  resultat.append(texte.substr(copie));
  return resultat;
}
