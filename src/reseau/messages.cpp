/*
 * Writes the "fichier" and "fin_fichier" messages as compact JSON by hand, and reads them back
 * without a general parser. Each writer builds the text directly when its strings need no escaping
 * and any mtime is finite; otherwise it hands the record to ecrire_json_compact. The readers walk
 * a Curseur over the exact byte sequence that the direct writers produce, keys in byte order, and
 * give nullopt for any other spacing, order or escape.
 */
#include "reseau/messages.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "socle/utf8.h"

namespace {

// A text that the compact writer puts out as it is, between quotes: valid UTF-8 without a quote, a
// backslash or a control byte.
bool texte_tel_quel(std::string_view texte) {
  for (const char c : texte)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return utf8_valide(texte);
}

void ajouter_entier(std::string& sortie, std::uint64_t n) {
  // 24 bytes cover the 20 digits of the largest std::uint64_t.
  char chiffres[24];
  const auto fin = std::to_chars(chiffres, chiffres + sizeof chiffres, n).ptr;
  sortie.append(chiffres, fin);
}

// Reads the text's bytes in order; every step fails on anything but the compact form.
struct Curseur {
  std::string_view reste;

  bool mot(std::string_view attendu) {
    if (!reste.starts_with(attendu)) return false;
    reste.remove_prefix(attendu.size());
    return true;
  }
  // A text without escapes, as texte_tel_quel.
  std::optional<std::string_view> texte() {
    if (!mot("\"")) return std::nullopt;
    // texte_tel_quel forbids quotes inside, so the first quote found closes the text. An escaped
    // quote makes texte fail rather than be misread.
    const std::size_t fin = reste.find('"');
    if (fin == std::string_view::npos) return std::nullopt;
    const std::string_view t = reste.substr(0, fin);
    if (!texte_tel_quel(t)) return std::nullopt;
    reste.remove_prefix(fin + 1);
    return t;
  }
  // The longest run of bytes that may make up a number; its grammar is checked by the callers.
  std::string_view nombre() {
    // From "12.5}" it takes "12.5" and leaves "}". A run such as "1e+-" is taken whole and then
    // refused by the caller's check.
    std::size_t n = 0;
    while (n < reste.size() && (std::string_view("0123456789+-.eE").find(reste[n]) != std::string_view::npos)) ++n;
    const std::string_view t = reste.substr(0, n);
    reste.remove_prefix(n);
    return t;
  }
};

bool chiffres(std::string_view t, std::size_t& i) {
  const std::size_t debut = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  return i > debut;
}

// A number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool nombre_json(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  // A leading zero is taken alone: in "01" the '1' remains, so the final i == t.size() check
  // refuses it.
  if (i < t.size() && t[i] == '0')
    ++i;
  else if (!chiffres(t, i))
    return false;
  // "1." fails because no digit follows the dot; "-0.5e+3" passes every step.
  if (i < t.size() && t[i] == '.' && !chiffres(t, ++i)) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!chiffres(t, i)) return false;
  }
  return i == t.size();
}

}  // namespace

Resultat<std::string> texte_message(const MessageFichier& m) {
  // Any text needing escapes, or an infinite or NaN time, goes to the general writer instead.
  if (!texte_tel_quel(m.rel) || !texte_tel_quel(m.t) || (m.mtime && !std::isfinite(*m.mtime)))
    return ecrire_json_compact(m);
  std::string s;
  s.reserve(48 + m.rel.size());
  s += "{\"mtime\":";
  if (m.mtime)
    s += nlohmann::json(*m.mtime).dump();
  else
    s += "null";
  s += ",\"rel\":\"";
  s += m.rel;
  s += "\",\"t\":\"";
  s += m.t;
  s += "\",\"taille\":";
  ajouter_entier(s, m.taille);
  s += '}';
  return s;
}

Resultat<std::string> texte_message(const MessageFinFichier& m) {
  if (!texte_tel_quel(m.hash) || !texte_tel_quel(m.t)) return ecrire_json_compact(m);
  std::string s;
  s.reserve(40 + m.hash.size());
  s += m.complet ? "{\"complet\":true,\"hash\":\"" : "{\"complet\":false,\"hash\":\"";
  s += m.hash;
  s += "\",\"t\":\"";
  s += m.t;
  s += "\"}";
  return s;
}

std::optional<MessageFichier> lire_fichier_compact(std::string_view texte) {
  Curseur c{texte};
  MessageFichier m;
  if (!c.mot("{\"mtime\":")) return std::nullopt;
  if (!c.mot("null")) {
    const std::string_view n = c.nombre();
    double d = 0;
    if (!nombre_json(n)) return std::nullopt;
    const auto r = std::from_chars(n.data(), n.data() + n.size(), d);
    // A finite but out-of-range value such as "1e999" makes from_chars report an error and is
    // refused here.
    if (r.ec != std::errc() || r.ptr != n.data() + n.size() || !std::isfinite(d)) return std::nullopt;
    m.mtime = d;
  }
  if (!c.mot(",\"rel\":")) return std::nullopt;
  const auto rel = c.texte();
  if (!rel || !c.mot(",\"t\":\"fichier\",\"taille\":")) return std::nullopt;
  const std::string_view n = c.nombre();
  // "0" is accepted, but "007" is refused. A sign, dot or exponent stops from_chars before the end
  // of n, and a value above 2^64-1 gives result_out_of_range; both are refused below.
  if (n.empty() || (n[0] == '0' && n.size() > 1)) return std::nullopt;
  const auto r = std::from_chars(n.data(), n.data() + n.size(), m.taille);
  if (r.ec != std::errc() || r.ptr != n.data() + n.size()) return std::nullopt;
  // Bytes after the closing brace make the whole message unreadable.
  if (!c.mot("}") || !c.reste.empty()) return std::nullopt;
  m.rel = std::string(*rel);
  return m;
}

std::optional<MessageFinFichier> lire_fin_fichier_compact(std::string_view texte) {
  Curseur c{texte};
  MessageFinFichier m;
  if (!c.mot("{\"complet\":")) return std::nullopt;
  if (c.mot("true"))
    m.complet = true;
  else if (!c.mot("false"))
    return std::nullopt;
  if (!c.mot(",\"hash\":")) return std::nullopt;
  const auto hash = c.texte();
  // "t" comes last, following the byte order of the keys, and nothing may follow it.
  if (!hash || !c.mot(",\"t\":\"fin_fichier\"}") || !c.reste.empty()) return std::nullopt;
  m.hash = std::string(*hash);
  return m;
}
