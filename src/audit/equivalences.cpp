/*
 * Matches Windows program names against the equivalence base embedded as
 * donnees/equivalences.json, giving each a verdict, Linux targets and a note. The base is parsed
 * once into a function-local static, and the noise patterns and the per-entry index of compiled
 * fragments are built from it on first use, the index pointing into the base itself. Each name
 * that is not noise takes the first entry in base order with a matching fragment, and
 * equivalences_logiciels then sorts the results by verdict rank and name.
 */
#include "audit/equivalences.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <nlohmann/json.hpp>

#include "commun/ressources.h"
#include "commun/texte.h"
#include "logiciels/nom_logiciel.h"
#include "socle/utf8.h"

namespace {

// A missing resource or unparsable text gives JSON null, not an exception; the builders below then
// find no patterns.
nlohmann::json charger_base() {
  auto octets = ressource_embarquee("donnees/equivalences.json");
  if (!octets) return nullptr;
  auto v = nlohmann::json::parse(octets->begin(), octets->end(), nullptr, false);
  return v.is_discarded() ? nlohmann::json(nullptr) : v;
}

// First or last Unicode scalar value of a UTF-8 text.
char32_t premier_caractere(std::string_view t) {
  if (t.empty()) return 0;
  std::size_t i = 0;
  const std::int32_t c = lire_point_utf8(t, i);
  return c < 0 ? 0 : static_cast<char32_t>(c);
}
char32_t dernier_caractere(std::string_view t) {
  // A character holds at most 4 bytes: read forward from there, the last one read is the text's last.
  std::size_t i = t.size() > 4 ? t.size() - 4 : 0;
  std::int32_t c = 0;
  while (i < t.size()) c = lire_point_utf8(t, i);
  return c < 0 ? 0 : static_cast<char32_t>(c);
}
bool lettre_ou_chiffre(char32_t c) { return c != 0 && u_isalnum(static_cast<UChar32>(c)); }

// Sort rank: none first, then wine, web, equivalent, same, unknown; any other verdict text goes
// last with 9.
int rang_verdict(std::string_view v) {
  if (v == "none") return 0;
  if (v == "wine") return 1;
  if (v == "web") return 2;
  if (v == "equivalent") return 3;
  if (v == "same") return 4;
  if (v == "unknown") return 5;
  return 9;
}

std::string texte_cle(const nlohmann::json& objet, const char* cle) {
  auto it = objet.find(cle);
  return it != objet.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// All or nothing: a target that is not an object, or a kind, id or label present but not a string,
// empties the whole list, while absent keys become empty strings. For example
// [{"kind":"flatpak","id":5}] gives no targets.
std::vector<Cible> cibles_entree(const nlohmann::json& entree) {
  auto it = entree.find("targets");
  if (it == entree.end() || !it->is_array()) return {};
  std::vector<Cible> cibles;
  for (const auto& t : *it) {
    if (!t.is_object()) return {};
    for (const char* cle : {"kind", "id", "label"}) {
      auto c = t.find(cle);
      if (c != t.end() && !c->is_string()) return {};
    }
    cibles.push_back(Cible{texte_cle(t, "kind"), texte_cle(t, "id"), texte_cle(t, "label")});
  }
  return cibles;
}

}  // namespace

const nlohmann::json& base_equivalences() {
  static const nlohmann::json base = charger_base();
  return base;
}

// Noise patterns are compiled as written, with no escaping; non-string and invalid ones are
// skipped.
const std::vector<Motif>& motifs_bruit_base() {
  static const std::vector<Motif> motifs = [] {
    std::vector<Motif> v;
    const auto& base = base_equivalences();
    if (!base.is_object()) return v;
    auto bruit = base.find("noise");
    if (bruit == base.end() || !bruit->is_array()) return v;
    for (const auto& m : *bruit) {
      if (!m.is_string()) continue;
      Motif motif = compiler_motif(m.get<std::string>());
      if (motif_valide(motif)) v.push_back(std::move(motif));
    }
    return v;
  }();
  return motifs;
}

// Fragments match literally: regex characters are escaped, (?i) makes the match ignore case, and
// \b is added only on a side ending in a letter or digit, because beside a symbol it would need a
// word character there. "c++" gives (?i)\bc\+\+, with no trailing \b.
std::string expression_fragment(std::string_view fragment) {
  std::string_view f = rogner(fragment);
  std::string echappe;
  for (char c : f) {
    if (std::string_view("\\.+*?()|[]{}^$#&-~").find(c) != std::string_view::npos) echappe += '\\';
    echappe += c;
  }
  std::string expression = "(?i)";
  if (!f.empty() && lettre_ou_chiffre(premier_caractere(f))) expression += "\\b";
  expression += echappe;
  if (!f.empty() && lettre_ou_chiffre(dernier_caractere(f))) expression += "\\b";
  return expression;
}

const std::vector<EntreeIndex>& index_correspondances() {
  static const std::vector<EntreeIndex> index = [] {
    std::vector<EntreeIndex> v;
    const auto& base = base_equivalences();
    if (!base.is_object()) return v;
    auto entrees = base.find("entries");
    if (entrees == base.end() || !entrees->is_array()) return v;
    for (const auto& e : *entrees) {
      // Every entry gets an item, even a non-object or one without fragments, which then never
      // matches; the pointer stays valid because the base is a static never changed.
      EntreeIndex item{&e, {}};
      if (e.is_object()) {
        auto fragments = e.find("match");
        if (fragments != e.end() && fragments->is_array()) {
          for (const auto& f : *fragments) {
            if (!f.is_string()) continue;
            Motif m = compiler_motif(expression_fragment(f.get<std::string>()));
            if (motif_valide(m)) item.fragments.push_back(std::move(m));
          }
        }
      }
      v.push_back(std::move(item));
    }
    return v;
  }();
  return index;
}

// A plain string is taken as is; in an object the first of "fr" then "en" present decides, so
// {"fr":1,"en":"x"} gives an empty text, not "x".
std::string texte_localise(const nlohmann::json& valeur) {
  if (valeur.is_string()) return valeur.get<std::string>();
  if (!valeur.is_object()) return {};
  for (const char* langue : {"fr", "en"}) {
    auto it = valeur.find(langue);
    if (it != valeur.end()) return it->is_string() ? it->get<std::string>() : std::string();
  }
  return {};
}

std::vector<Correspondance> correspondances_logiciels(const std::vector<std::string>& noms) {
  std::vector<Correspondance> resultats;
  for (const auto& nom : noms) {
    std::string bas = minuscules(nom);
    // Base noise is tried on the lowercased name and est_bruit on the original; noise names are
    // left out, so the result can be shorter than noms.
    bool bruit = std::any_of(motifs_bruit_base().begin(), motifs_bruit_base().end(),
                             [&](const Motif& m) { return correspond(m, bas); });
    if (bruit || est_bruit(nom)) continue;
    const nlohmann::json* trouvee = nullptr;
    for (const auto& item : index_correspondances()) {
      for (const auto& m : item.fragments) {
        if (correspond(m, bas)) {
          trouvee = item.entree;
          break;
        }
      }
      if (trouvee) break;
    }
    Correspondance c;
    c.windows = nom;
    if (!trouvee) {
      c.verdict = "unknown";
    } else {
      auto verdict = trouvee->find("verdict");
      // A matched entry without a string verdict counts as unknown but keeps its targets and note.
      c.verdict = verdict != trouvee->end() && verdict->is_string() ? verdict->get<std::string>() : "unknown";
      c.cibles = cibles_entree(*trouvee);
      auto note = trouvee->find("note");
      if (note != trouvee->end()) c.note = texte_localise(*note);
    }
    resultats.push_back(std::move(c));
  }
  return resultats;
}

// Equal ranks are ordered by lowercased name; identical names keep their input order through the
// stable sort.
bool ordre_verdict(const Correspondance& a, const Correspondance& b) {
  int ra = rang_verdict(a.verdict), rb = rang_verdict(b.verdict);
  if (ra != rb) return ra < rb;
  return minuscules(a.windows) < minuscules(b.windows);
}

std::vector<Correspondance> equivalences_logiciels(const std::vector<std::string>& noms) {
  auto resultats = correspondances_logiciels(noms);
  std::stable_sort(resultats.begin(), resultats.end(), ordre_verdict);
  return resultats;
}
