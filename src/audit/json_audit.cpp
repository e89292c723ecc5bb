/*
 * Parses JSON text strictly into a NoeudJson tree and writes such trees back as indented text.
 * Analyseur is a recursive-descent reader that moves a single cursor i through the text. It keeps
 * only the first error message, tagged with the byte offset where it happened. Each of its
 * routines returns false on failure, and analyser_json_strict turns that into an Erreur. Strings
 * are checked for well-formed UTF-8 and their escapes are decoded, while numbers are validated but
 * kept as written. The writer sends every string and key through chaine_json.
 */
#include "audit/json_audit.h"

#include <fmt/format.h>

namespace {

// Maximum nesting of arrays and objects; a deeper value fails with an error instead of recursing
// further, which bounds stack use.
constexpr int PROFONDEUR_MAX = 256;

// State of one parse: t is the whole input, i the next byte to read, erreur the first failure
// message (empty while none).
struct Analyseur {
  std::string_view t;
  std::size_t i = 0;
  std::string erreur;

  // Only the first message is kept, so the reported offset is where parsing first went wrong
  // rather than where an outer level gave up; it always returns false so callers can write return
  // echec(...).
  bool echec(std::string_view message) {
    if (erreur.empty()) erreur = fmt::format("JSON invalide à l'octet {} : {}", i, message);
    return false;
  }
  void blancs() {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  }
  // Called once the first letter has chosen the word; a truncated "tru" at the end fails because
  // substr then gives fewer bytes than mot.
  bool litteral(std::string_view mot) {
    if (t.substr(i, mot.size()) != mot) return echec("valeur inconnue");
    i += mot.size();
    return true;
  }
  // Encodes one code point as 1 to 4 UTF-8 bytes; for example U+00E9 gives 0xC0|0x03 then
  // 0x80|0x29, that is C3 A9. Values come from hex4 or a joined surrogate pair, so they never
  // exceed 0x10FFFF.
  static void ajouter_utf8(std::string& s, char32_t c) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Reads exactly four hex digits of either case and advances i past them; for example "00e9"
  // gives 0xE9.
  bool hex4(char32_t& v) {
    if (i + 4 > t.size()) return echec("échappement \\u incomplet");
    v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = t[i++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<char32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<char32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<char32_t>(c - 'A' + 10);
      else return echec("échappement \\u invalide");
    }
    return true;
  }
  // Checks one UTF-8 sequence starting at i and copies it.
  bool sequence_utf8(std::string& s) {
    // Lead byte decides the length: 0xC0, 0xC1, bytes above 0xF4 and stray continuation bytes
    // (0x80 to 0xBF) are refused.
    auto o = static_cast<unsigned char>(t[i]);
    std::size_t n;
    char32_t c;
    if (o >= 0xC2 && o <= 0xDF) { n = 2; c = o & 0x1F; }
    else if (o >= 0xE0 && o <= 0xEF) { n = 3; c = o & 0x0F; }
    else if (o >= 0xF0 && o <= 0xF4) { n = 4; c = o & 0x07; }
    else return echec("UTF-8 invalide");
    if (i + n > t.size()) return echec("UTF-8 invalide");
    for (std::size_t k = 1; k < n; ++k) {
      auto u = static_cast<unsigned char>(t[i + k]);
      if ((u >> 6) != 2) return echec("UTF-8 invalide");
      c = (c << 6) | (u & 0x3F);
    }
    // Refuses overlong three- and four-byte forms, encoded surrogates and values above U+10FFFF;
    // two-byte overlongs are already excluded by the 0xC2 floor. Example: E0 80 80 decodes to 0,
    // below 0x800, so it fails.
    if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return echec("UTF-8 invalide");
    s.append(t.substr(i, n));
    i += n;
    return true;
  }
  // Expects i on the opening quote and leaves it just past the closing one; raw bytes below 0x20
  // must be escaped to be accepted.
  bool chaine(std::string& s) {
    ++i;  // opening quote
    while (true) {
      if (i >= t.size()) return echec("texte non terminé");
      auto c = static_cast<unsigned char>(t[i]);
      if (c == '"') {
        ++i;
        return true;
      }
      if (c < 0x20) return echec("caractère de contrôle dans un texte");
      if (c >= 0x80) {
        if (!sequence_utf8(s)) return false;
        continue;
      }
      if (c != '\\') {
        s += static_cast<char>(c);
        ++i;
        continue;
      }
      if (++i >= t.size()) return echec("échappement incomplet");
      char e = t[i++];
      switch (e) {
        case '"': s += '"'; break;
        case '\\': s += '\\'; break;
        case '/': s += '/'; break;
        case 'b': s += '\b'; break;
        case 'f': s += '\f'; break;
        case 'n': s += '\n'; break;
        case 'r': s += '\r'; break;
        case 't': s += '\t'; break;
        case 'u': {
          char32_t v;
          if (!hex4(v)) return false;
          if (v >= 0xD800 && v <= 0xDBFF) {
            char32_t bas;
            if (t.substr(i, 2) != "\\u") return echec("demi-caractère isolé");
            i += 2;
            if (!hex4(bas)) return false;
            if (bas < 0xDC00 || bas > 0xDFFF) return echec("demi-caractère isolé");
            v = 0x10000 + ((v - 0xD800) << 10) + (bas - 0xDC00);
          } else if (v >= 0xDC00 && v <= 0xDFFF) {
            return echec("demi-caractère isolé");
          }
          ajouter_utf8(s, v);
          break;
        }
        default: return echec("échappement inconnu");
      }
    }
  }
  // Follows the JSON number grammar: optional minus, a lone 0 or digits not starting with 0, then
  // optional fraction and exponent, each needing at least one digit. "-", "1." and "1e" fail here;
  // "01" stops after the 0 and fails at the caller's next check. The text is copied unchanged.
  bool nombre(std::string& s) {
    std::size_t debut = i;
    auto chiffre = [&] { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    if (i < t.size() && t[i] == '-') ++i;
    if (!chiffre()) return echec("nombre invalide");
    if (t[i] == '0') ++i;
    else while (chiffre()) ++i;
    if (i < t.size() && t[i] == '.') {
      ++i;
      if (!chiffre()) return echec("nombre invalide");
      while (chiffre()) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      if (!chiffre()) return echec("nombre invalide");
      while (chiffre()) ++i;
    }
    s.assign(t.substr(debut, i - debut));
    return true;
  }
  // Dispatches on the first non-blank byte; profondeur counts enclosing arrays and objects.
  // Anything that starts no other kind is tried as a number, so a stray character reports an
  // invalid number.
  bool valeur(NoeudJson& n, int profondeur) {
    if (profondeur > PROFONDEUR_MAX) return echec("imbrication trop profonde");
    blancs();
    if (i >= t.size()) return echec("valeur attendue");
    char c = t[i];
    if (c == '{') {
      n.genre = NoeudJson::Genre::Objet;
      ++i;
      blancs();
      if (i < t.size() && t[i] == '}') {
        ++i;
        return true;
      }
      // Repeated keys are all kept in text order; after a comma a key is required, so a trailing
      // comma before } fails.
      while (true) {
        blancs();
        if (i >= t.size() || t[i] != '"') return echec("clé attendue");
        std::string cle;
        if (!chaine(cle)) return false;
        blancs();
        if (i >= t.size() || t[i] != ':') return echec("« : » attendu");
        ++i;
        NoeudJson v;
        if (!valeur(v, profondeur + 1)) return false;
        n.membres.emplace_back(std::move(cle), std::move(v));
        blancs();
        if (i < t.size() && t[i] == ',') { ++i; continue; }
        if (i < t.size() && t[i] == '}') { ++i; return true; }
        return echec("« , » ou « } » attendu");
      }
    }
    if (c == '[') {
      n.genre = NoeudJson::Genre::Tableau;
      ++i;
      blancs();
      if (i < t.size() && t[i] == ']') {
        ++i;
        return true;
      }
      // After a comma another value is required, so "[1,]" fails in valeur on the ].
      while (true) {
        NoeudJson v;
        if (!valeur(v, profondeur + 1)) return false;
        n.elements.push_back(std::move(v));
        blancs();
        if (i < t.size() && t[i] == ',') { ++i; continue; }
        if (i < t.size() && t[i] == ']') { ++i; return true; }
        return echec("« , » ou « ] » attendu");
      }
    }
    if (c == '"') {
      n.genre = NoeudJson::Genre::Texte;
      return chaine(n.texte);
    }
    if (c == 't') { n.genre = NoeudJson::Genre::Booleen; n.booleen = true; return litteral("true"); }
    if (c == 'f') { n.genre = NoeudJson::Genre::Booleen; return litteral("false"); }
    if (c == 'n') { n.genre = NoeudJson::Genre::Nul; return litteral("null"); }
    n.genre = NoeudJson::Genre::Nombre;
    return nombre(n.texte);
  }
};

}  // namespace

// The whole text must be a single value; any non-blank byte after it fails, with the offset in the
// message.
Resultat<NoeudJson> analyser_json_strict(std::string_view texte) {
  Analyseur a;
  a.t = texte;
  NoeudJson racine;
  if (!a.valeur(racine, 0)) return Erreur{a.erreur};
  a.blancs();
  if (a.i != texte.size()) {
    a.echec("texte après la valeur");
    return Erreur{a.erreur};
  }
  return racine;
}

// Only the quote, the backslash and bytes below 0x20 are escaped; '/' and bytes of 0x80 and above
// are copied unchanged, so valid UTF-8 stays UTF-8.
std::string chaine_json(std::string_view texte) {
  std::string s;
  s.reserve(texte.size() + 2);
  s += '"';
  for (char c : texte) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\b': s += "\\b"; break;
      case '\t': s += "\\t"; break;
      case '\n': s += "\\n"; break;
      case '\f': s += "\\f"; break;
      case '\r': s += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) s += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
        else s += c;
    }
  }
  s += '"';
  return s;
}

namespace {

// Nested lines get 2*(niveau+1) spaces and the closing bracket 2*niveau; [1,[2]] at level 0
// becomes "[\n  1,\n  [\n    2\n  ]\n]". Numbers are written from their stored text.
void ecrire_noeud(std::string& s, const NoeudJson& n, int niveau) {
  auto retrait = [&](int k) { s.append(static_cast<std::size_t>(2 * k), ' '); };
  switch (n.genre) {
    case NoeudJson::Genre::Nul: s += "null"; break;
    case NoeudJson::Genre::Booleen: s += n.booleen ? "true" : "false"; break;
    case NoeudJson::Genre::Nombre: s += n.texte; break;
    case NoeudJson::Genre::Texte: s += chaine_json(n.texte); break;
    case NoeudJson::Genre::Tableau:
      if (n.elements.empty()) {
        s += "[]";
        break;
      }
      s += "[\n";
      for (std::size_t k = 0; k < n.elements.size(); ++k) {
        retrait(niveau + 1);
        ecrire_noeud(s, n.elements[k], niveau + 1);
        s += k + 1 < n.elements.size() ? ",\n" : "\n";
      }
      retrait(niveau);
      s += ']';
      break;
    case NoeudJson::Genre::Objet:
      if (n.membres.empty()) {
        s += "{}";
        break;
      }
      s += "{\n";
      for (std::size_t k = 0; k < n.membres.size(); ++k) {
        retrait(niveau + 1);
        s += chaine_json(n.membres[k].first);
        s += ": ";
        ecrire_noeud(s, n.membres[k].second, niveau + 1);
        s += k + 1 < n.membres.size() ? ",\n" : "\n";
      }
      retrait(niveau);
      s += '}';
      break;
  }
}

}  // namespace

// Starts at level 0 and adds no line break after the root.
std::string ecrire_json_joli(const NoeudJson& racine) {
  std::string s;
  ecrire_noeud(s, racine, 0);
  return s;
}
