#include "commun/json.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "socle/utf8.h"

namespace {

std::string sans_prefixe_nlohmann(const std::string& message) {
  // "[json.exception.type_error.316] invalid UTF-8 byte..." -> "invalid UTF-8 byte..."
  if (!message.empty() && message[0] == '[') {
    auto fin = message.find("] ");
    if (fin != std::string::npos) return message.substr(fin + 2);
  }
  return message;
}

template <class J> Resultat<std::string> ecrire(const J& valeur, int retrait) {
  try {
    return valeur.dump(retrait);
  } catch (const nlohmann::json::exception& e) {
    return Erreur{sans_prefixe_nlohmann(e.what())};
  }
}

// Input iterator over the text that publishes how many bytes nlohmann's lexer has pulled, so that
// each parse event gets the offset where its token ends.
class CurseurSuivi {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CurseurSuivi(const char* p, const char** suivi) : p_(p), suivi_(suivi) {}
  reference operator*() const { return *p_; }
  CurseurSuivi& operator++() {
    ++p_;
    *suivi_ = p_;
    return *this;
  }
  CurseurSuivi operator++(int) {
    CurseurSuivi avant = *this;
    ++*this;
    return avant;
  }
  bool operator==(const CurseurSuivi& o) const { return p_ == o.p_; }
  bool operator!=(const CurseurSuivi& o) const { return p_ != o.p_; }

 private:
  const char* p_;
  const char** suivi_;
};

using json_detail::Genre;
using json_detail::Jeton;

// "last read: '<token>'" of nlohmann's texts holds the whole token read so far: a text a megabyte long
// without its closing quote would make a megabyte of message.
std::string sans_long_jeton(std::string message) {
  constexpr std::string_view lu = "last read: '";
  const auto debut = message.find(lu);
  if (debut == std::string::npos) return message;
  const auto jeton = debut + lu.size();
  const auto fin = message.rfind('\'');
  if (fin == std::string::npos || fin < jeton) return message;
  const std::string_view contenu(message.data() + jeton, fin - jeton);
  const std::string_view court = premiers_caracteres(contenu, 40);
  if (court.size() == contenu.size()) return message;
  return message.substr(0, jeton) + std::string(court) + "…" + message.substr(fin);
}

// SAX handler that records the events with their end offsets.
struct Collecteur {
  std::string_view texte;
  const char* suivi = nullptr;
  json_detail::FluxJetons jetons;
  std::optional<json_detail::Faute> faute;
  std::size_t profondeur = 0;
  const std::function<bool(std::uint64_t)>* rappel = nullptr;
  std::size_t prochain_rappel = 0;
  bool annule = false;
  Jeton jeton;  // reused, so that its text keeps its room

  static constexpr std::size_t pas_rappel = 1 << 20;

  std::size_t fin() const { return static_cast<std::size_t>(suivi - texte.data()); }
  // The lexer reads one byte past a number before giving it back.
  std::size_t fin_nombre() const {
    std::size_t f = fin();
    if (f > 0 && f <= texte.size()) {
      char c = texte[f - 1];
      bool chiffre = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
      if (!chiffre) --f;
    }
    return f;
  }
  Jeton& preparer(Genre genre, std::size_t position) {
    jeton.genre = genre;
    jeton.fin = position;
    jeton.texte.clear();
    return jeton;
  }
  // Adds the prepared event; false stops the parse when the caller's follower asks for it.
  bool ajouter() {
    jetons.ajouter(jeton);
    if (rappel && *rappel && jeton.fin >= prochain_rappel) {
      prochain_rappel = jeton.fin + pas_rappel;
      if (!(*rappel)(jeton.fin)) {
        annule = true;
        return false;
      }
    }
    return true;
  }
  bool ajouter(Genre genre) { return preparer(genre, fin()), ajouter(); }

  bool null() { return ajouter(Genre::Nul); }
  bool boolean(bool b) { return preparer(Genre::Booleen, fin()).booleen = b, ajouter(); }
  bool number_integer(std::int64_t v) { return preparer(Genre::Entier, fin_nombre()).entier = v, ajouter(); }
  bool number_unsigned(std::uint64_t v) {
    return preparer(Genre::NonSigne, fin_nombre()).non_signe = v, ajouter();
  }
  bool number_float(double, const std::string& s) { return preparer(Genre::Flottant, fin_nombre()).texte = s, ajouter(); }
  bool string(std::string& s) { return preparer(Genre::Texte, fin()).texte.swap(s), ajouter(); }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) { return ouvrir(Genre::DebutObjet); }
  bool key(std::string& s) { return preparer(Genre::Cle, fin()).texte.swap(s), ajouter(); }
  bool end_object() { return --profondeur, ajouter(Genre::FinObjet); }
  bool start_array(std::size_t) { return ouvrir(Genre::DebutTableau); }
  bool end_array() { return --profondeur, ajouter(Genre::FinTableau); }
  // Deeper values are refused: nlohmann copies, compares and writes values recursively.
  bool ouvrir(Genre genre) {
    if (++profondeur > json_profondeur_max) {
      faute = json_detail::Faute{"recursion limit exceeded", fin()};
      return false;
    }
    return ajouter(genre);
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& e) {
    // "... parse error at line 1, column 2: syntax error while ..." -> "syntax error while ..."
    std::string message = e.what();
    auto colonne = message.find(", column ");
    if (colonne != std::string::npos) {
      auto deux_points = message.find(": ", colonne);
      if (deux_points != std::string::npos) message = message.substr(deux_points + 2);
    } else {
      message = sans_prefixe_nlohmann(message);
    }
    faute = json_detail::Faute{sans_long_jeton(std::move(message)), position};
    return false;
  }
};

std::uint64_t zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t dezigzag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

std::string_view apres(std::string_view texte, std::string_view debut) { return texte.substr(debut.size()); }

// A token as nlohmann names it in "unexpected ..." and "expected ...".
std::string jeton_nlohmann(std::string_view t) {
  static const std::pair<std::string_view, std::string_view> noms[] = {
      {"end of input", "la fin du texte"},
      {"string literal", "un texte"},
      {"number literal", "un nombre"},
      {"true literal", "true"},
      {"false literal", "false"},
      {"null literal", "null"},
      {"'[', '{', or a literal", "'[', '{' ou une valeur"},
      {"<parse error>", "une erreur"},
      {"unknown token", "un signe inconnu"},
  };
  for (const auto& [en, fr] : noms)
    if (t == en) return std::string(fr);
  return std::string(t);  // '[', '{', ']', '}', ':', ','
}

// What nlohmann's lexer says of a malformed token.
std::string message_lexeur(std::string_view m) {
  if (m == "invalid literal") return "mot inconnu";
  if (m == "invalid string: missing closing quote") return "texte sans guillemet de fin";
  if (m == "invalid string: ill-formed UTF-8 byte") return "octet UTF-8 invalide dans un texte";
  if (m.starts_with("invalid string: control character ")) {
    const std::string_view reste = apres(m, "invalid string: control character ");
    return fmt::format("caractère de contrôle {} non échappé dans un texte", reste.substr(0, reste.find(' ')));
  }
  if (m == "invalid string: forbidden character after backslash")
    return "caractère interdit après une barre oblique inverse";
  if (m.starts_with("invalid string: '\\u' must be followed by 4 hex digits"))
    return "« \\u » doit être suivi de quatre chiffres hexadécimaux";
  if (m.starts_with("invalid string: surrogate")) return "demi-caractère UTF-16 isolé dans un texte";
  if (m.starts_with("invalid number")) return "nombre mal formé";
  if (m.starts_with("invalid BOM")) return "marque d'ordre des octets invalide";
  if (m.starts_with("invalid comment")) return "commentaire invalide";
  return std::string(m);
}

// "syntax error while parsing <context> - <detail>".
std::string syntaxe_en_francais(std::string_view d) {
  static const std::pair<std::string_view, std::string_view> contextes[] = {
      {"object separator", "après une clé d'objet"},
      {"object key", "dans une clé d'objet"},
      {"object", "dans un objet"},
      {"array", "dans une liste"},
      {"value", "dans une valeur"},
  };
  std::string contexte;
  std::string_view detail = d;
  for (const auto& [en, fr] : contextes) {
    const std::string debut = fmt::format("{} - ", en);
    if (d.starts_with(debut)) {
      contexte = fmt::format(" {}", fr);
      detail = apres(d, debut);
      break;
    }
  }
  // "<lexer's message>; last read: '<token>'" or "unexpected <token>", then "; expected <token>"; the
  // lexer's own message may hold "; expected" too.
  std::string_view lexeur;
  if (auto i = detail.find("; last read: "); i != std::string_view::npos) {
    lexeur = detail.substr(0, i);
    detail = detail.substr(i);
  }
  std::string attendu;
  if (auto i = detail.rfind("; expected "); i != std::string_view::npos) {
    attendu = fmt::format(" ; attendu : {}", jeton_nlohmann(detail.substr(i + 11)));
    detail = detail.substr(0, i);
  }
  std::string milieu;
  if (!lexeur.empty())
    milieu = fmt::format("{} ; lu : {}", message_lexeur(lexeur), apres(detail, "; last read: "));
  else if (detail.starts_with("unexpected "))
    milieu = fmt::format("rencontré : {}", jeton_nlohmann(apres(detail, "unexpected ")));
  else
    milieu = message_lexeur(detail);
  return fmt::format("erreur de syntaxe{} : {}{}", contexte, milieu, attendu);
}

// A value as the record reader names it: "integer `3`", "string \"x\"", "map"...
std::string valeur_en_francais(std::string_view v) {
  static const std::pair<std::string_view, std::string_view> prefixes[] = {
      {"integer ", "entier "},       {"floating point ", "nombre à virgule "},
      {"string ", "texte "},         {"boolean ", "booléen "},
  };
  for (const auto& [en, fr] : prefixes)
    if (v.starts_with(en)) return fmt::format("{}{}", fr, apres(v, en));
  if (v == "map") return "un objet";
  if (v == "sequence") return "une liste";
  if (v == "key") return "une clé";
  if (v == "end of container") return "la fin d'une liste ou d'un objet";
  if (v == "end of input") return "la fin du texte";
  return std::string(v);
}

// What the record reader expected: "a string", "u32", "struct Manifeste"...
std::string attendu_en_francais(std::string_view a) {
  if (a == "a string") return "un texte";
  if (a == "a boolean") return "un booléen";
  if (a == "a sequence") return "une liste";
  if (a == "a map") return "un objet";
  if (a == "a tuple of size 2") return "une paire de valeurs";
  if (a == "f32" || a == "f64") return "un nombre";
  if (a.starts_with("struct ")) return fmt::format("un enregistrement {}", apres(a, "struct "));
  if (a.size() >= 2 && (a[0] == 'u' || a[0] == 'i')) {
    int bits = 0;
    const auto [p, ec] = std::from_chars(a.data() + 1, a.data() + a.size(), bits);
    if (ec == std::errc() && p == a.data() + a.size() && bits >= 8 && bits <= 64) {
      if (a[0] == 'u')
        return fmt::format("un entier de 0 à {}", bits == 64 ? ~0ull : (1ull << bits) - 1);
      const unsigned long long max = (1ull << (bits - 1)) - 1;
      return fmt::format("un entier de -{} à {}", max + 1, max);
    }
  }
  return std::string(a);
}

std::string description_en_francais(std::string_view d) {
  if (d == "recursion limit exceeded")
    return fmt::format("valeurs imbriquées trop profondément (plus de {} niveaux)", json_profondeur_max);
  if (d == "memory limit exceeded") return "trop de valeurs pour la taille du fichier";
  if (d == "EOF while parsing a value") return "le texte s'arrête au milieu d'une valeur";
  if (d.starts_with("syntax error while parsing ")) return syntaxe_en_francais(apres(d, "syntax error while parsing "));
  if (d.starts_with("number overflow parsing "))
    return fmt::format("nombre trop grand : {}", apres(d, "number overflow parsing "));
  if (d.starts_with("duplicate field `") && d.ends_with("`"))
    return fmt::format("clé « {} » en double", d.substr(17, d.size() - 18));
  for (const auto& [en, fr] : {std::pair<std::string_view, std::string_view>{"invalid type: ", "type invalide"},
                               {"invalid value: ", "valeur invalide"}}) {
    if (!d.starts_with(en)) continue;
    const std::string_view reste = apres(d, en);
    const auto virgule = reste.rfind(", expected ");
    if (virgule == std::string_view::npos) break;
    return fmt::format("{} : {} au lieu d'{}", fr, valeur_en_francais(reste.substr(0, virgule)),
                       attendu_en_francais(reste.substr(virgule + 11)));
  }
  if (d.starts_with("invalid length ")) {
    const std::string_view reste = apres(d, "invalid length ");
    const auto virgule = reste.find(", expected ");
    if (virgule != std::string_view::npos) {
      const std::string_view n = reste.substr(0, virgule), attendu = reste.substr(virgule + 11);
      if (attendu == "a tuple of size 2") return fmt::format("{} valeur(s) au lieu d'une paire", n);
      if (attendu.starts_with("struct ")) {
        const std::string_view corps = apres(attendu, "struct ");
        const auto avec = corps.find(" with ");
        if (avec != std::string_view::npos)
          return fmt::format("{} valeur(s) pour l'enregistrement {}, qui en a {}", n, corps.substr(0, avec),
                             corps.substr(avec + 6, corps.find(' ', avec + 6) - avec - 6));
      }
    }
  }
  return std::string(d);
}

}  // namespace

std::string erreur_json_en_francais(std::string_view texte) {
  const auto at = texte.rfind(" at line ");
  if (at == std::string_view::npos) return std::string(texte);
  const std::string_view position = texte.substr(at + 9);
  const auto colonne = position.find(" column ");
  if (colonne == std::string_view::npos) return std::string(texte);
  return fmt::format("{} (ligne {}, colonne {})", description_en_francais(texte.substr(0, at)),
                     position.substr(0, colonne), position.substr(colonne + 8));
}

Resultat<std::string> json_joli(const nlohmann::ordered_json& valeur) { return ecrire(valeur, 2); }

Resultat<std::string> json_compact(const nlohmann::json& valeur) { return ecrire(valeur, -1); }

namespace json_detail {

void FluxJetons::octet(unsigned char o) {
  const std::size_t taille_bloc = std::size_t(1) << bits_bloc;
  if ((taille_ & (taille_bloc - 1)) == 0 && (taille_ >> bits_bloc) == blocs_.size())
    blocs_.push_back(std::make_unique<char[]>(taille_bloc));
  blocs_[taille_ >> bits_bloc][taille_ & (taille_bloc - 1)] = static_cast<char>(o);
  ++taille_;
}

void FluxJetons::octets(std::string_view o) {
  const std::size_t taille_bloc = std::size_t(1) << bits_bloc;
  while (!o.empty()) {
    if ((taille_ & (taille_bloc - 1)) == 0 && (taille_ >> bits_bloc) == blocs_.size())
      blocs_.push_back(std::make_unique<char[]>(taille_bloc));
    const std::size_t dans_bloc = taille_ & (taille_bloc - 1);
    const std::size_t n = std::min(o.size(), taille_bloc - dans_bloc);
    std::memcpy(blocs_[taille_ >> bits_bloc].get() + dans_bloc, o.data(), n);
    taille_ += n;
    o.remove_prefix(n);
  }
}

// Variable-length unsigned integers, seven bits a byte, lowest first.
void FluxJetons::varint(std::uint64_t v) {
  while (v >= 0x80) {
    octet(static_cast<unsigned char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  octet(static_cast<unsigned char>(v));
}

std::uint64_t FluxJetons::lire_varint(std::size_t& i) const {
  std::uint64_t v = 0;
  for (int decalage = 0;; decalage += 7) {
    const unsigned char o = octet_en(i++);
    v |= static_cast<std::uint64_t>(o & 0x7F) << decalage;
    if (o < 0x80) return v;
  }
}

// The kind's byte: the kind in its low four bits, a boolean's value in bit 4, and an unsigned number below 7
// as that number plus one in the three high bits.
void FluxJetons::ajouter(const Jeton& j) {
  unsigned tete = static_cast<unsigned>(j.genre) | (j.booleen ? 0x10u : 0u);
  const bool petit = j.genre == Genre::NonSigne && j.non_signe < 7;
  if (petit) tete |= static_cast<unsigned>(j.non_signe + 1) << 5;
  octet(static_cast<unsigned char>(tete));
  varint(zigzag(static_cast<std::int64_t>(j.fin) - static_cast<std::int64_t>(derniere_fin_)));
  derniere_fin_ = j.fin;
  switch (j.genre) {
    case Genre::Entier: varint(zigzag(j.entier)); break;
    case Genre::NonSigne:
      if (!petit) varint(j.non_signe);
      break;
    case Genre::Flottant:
    case Genre::Texte:
    case Genre::Cle:
      varint(j.texte.size());
      octets(j.texte);
      break;
    default: break;
  }
}

void FluxJetons::lire(std::size_t& i, std::size_t& fin, Jeton& j) const {
  const unsigned char tete = octet_en(i++);
  j.genre = static_cast<Genre>(tete & 0x0F);
  j.booleen = (tete & 0x10) != 0;
  fin = static_cast<std::size_t>(static_cast<std::int64_t>(fin) + dezigzag(lire_varint(i)));
  j.fin = fin;
  j.entier = 0;
  j.non_signe = 0;
  j.flottant = 0;
  j.texte.clear();
  switch (j.genre) {
    case Genre::Entier: j.entier = dezigzag(lire_varint(i)); break;
    case Genre::NonSigne: j.non_signe = (tete >> 5) != 0 ? (tete >> 5) - 1u : lire_varint(i); break;
    case Genre::Flottant:
    case Genre::Texte:
    case Genre::Cle: {
      std::size_t n = static_cast<std::size_t>(lire_varint(i));
      j.texte.reserve(n);
      const std::size_t taille_bloc = std::size_t(1) << bits_bloc;
      while (n > 0) {
        const std::size_t dans_bloc = i & (taille_bloc - 1);
        const std::size_t k = std::min(n, taille_bloc - dans_bloc);
        j.texte.append(blocs_[i >> bits_bloc].get() + dans_bloc, k);
        i += k;
        n -= k;
      }
      // The spelling that nlohmann read as a finite number reads back to the same double.
      if (j.genre == Genre::Flottant) std::from_chars(j.texte.data(), j.texte.data() + j.texte.size(), j.flottant);
      break;
    }
    default: break;
  }
}

Resultat<FluxJetons> analyser(std::string_view texte, const OptionsLectureJson& options) {
  Collecteur c;
  c.texte = texte;
  c.suivi = texte.data();
  c.rappel = &options.suivi;
  CurseurSuivi debut(texte.data(), &c.suivi), fin(texte.data() + texte.size(), &c.suivi);
  nlohmann::json::sax_parse(debut, fin, &c);
  if (c.annule) return Erreur{"lecture annulée", GenreErreur::Annulee};
  if (c.faute) return Erreur{avec_position(texte, c.faute->description, c.faute->position)};
  c.preparer(Genre::FinTexte, texte.size());
  c.jetons.ajouter(c.jeton);
  return std::move(c.jetons);
}

std::string avec_position(std::string_view texte, const std::string& description, std::size_t position) {
  position = std::min(position, texte.size());
  std::size_t ligne = 1, debut_ligne = 0;
  for (std::size_t i = 0; i < position; ++i) {
    if (texte[i] == '\n') {
      ++ligne;
      debut_ligne = i + 1;
    }
  }
  return fmt::format("{} at line {} column {}", description, ligne, position - debut_ligne);
}

Lecteur::Lecteur(const FluxJetons& flux, std::uint64_t memoire_max) : flux_(&flux), memoire_max_(memoire_max) {
  if (!flux.vide()) avancer();
}

void Lecteur::avancer() { flux_->lire(position_, fin_, courant_); }

Jeton Lecteur::prendre() {
  if (courant_.genre == Genre::FinTexte) return courant_;
  Jeton j = std::move(courant_);
  avancer();
  return j;
}

void Lecteur::compter(std::uint64_t octets, const Jeton& jeton) {
  memoire_ += octets;
  if (memoire_max_ != 0 && memoire_ > memoire_max_) faute("memory limit exceeded", jeton);
}

void Lecteur::sauter_valeur() {
  std::size_t profondeur = 0;
  do {
    const Jeton j = prendre();
    switch (j.genre) {
      case Genre::DebutObjet:
      case Genre::DebutTableau:
        ++profondeur;
        break;
      case Genre::FinObjet:
      case Genre::FinTableau:
        --profondeur;
        break;
      case Genre::FinTexte:
        faute("EOF while parsing a value", j);
      default:
        break;
    }
  } while (profondeur > 0);
}

nlohmann::ordered_json Lecteur::valeur_libre() {
  // Built with an explicit stack: a deeply nested value cannot exhaust the call stack.
  struct Ouvert {
    nlohmann::ordered_json valeur;
    std::string cle;  // key waiting for its value (objects)
  };
  std::vector<Ouvert> pile;
  std::optional<nlohmann::ordered_json> resultat;
  while (!resultat) {
    Jeton j = prendre();
    // A value and, in an object, its member's key; a text its heap bytes.
    compter(sizeof(nlohmann::ordered_json) + octets_texte(j.texte.size()) +
                (j.genre == Genre::Cle ? sizeof(std::pair<const std::string, nlohmann::ordered_json>) : 0),
            j);
    nlohmann::ordered_json v;
    switch (j.genre) {
      case Genre::Nul: v = nullptr; break;
      case Genre::Booleen: v = j.booleen; break;
      case Genre::Entier: v = j.entier; break;
      case Genre::NonSigne: v = j.non_signe; break;
      case Genre::Flottant: v = j.flottant; break;
      case Genre::Texte: v = std::move(j.texte); break;
      case Genre::DebutObjet: pile.push_back({nlohmann::ordered_json::object(), {}}); continue;
      case Genre::DebutTableau: pile.push_back({nlohmann::ordered_json::array(), {}}); continue;
      case Genre::Cle: pile.back().cle = std::move(j.texte); continue;
      case Genre::FinObjet:
      case Genre::FinTableau:
        v = std::move(pile.back().valeur);
        pile.pop_back();
        break;
      case Genre::FinTexte: faute("EOF while parsing a value", j);
    }
    if (pile.empty()) {
      resultat = std::move(v);
    } else if (pile.back().valeur.is_array()) {
      pile.back().valeur.push_back(std::move(v));
    } else {
      pile.back().valeur[pile.back().cle] = std::move(v);
    }
  }
  return std::move(*resultat);
}

void Lecteur::faute(std::string description, const Jeton& jeton) const {
  throw Faute{std::move(description), jeton.fin};
}

void Lecteur::type_invalide(const Jeton& jeton, std::string_view attendu) const {
  faute(fmt::format("invalid type: {}, expected {}", decrire(jeton), attendu), jeton);
}

std::string decrire(const Jeton& j) {
  switch (j.genre) {
    case Genre::Nul: return "null";
    case Genre::Booleen: return fmt::format("boolean `{}`", j.booleen);
    case Genre::Entier: return fmt::format("integer `{}`", j.entier);
    case Genre::NonSigne: return fmt::format("integer `{}`", j.non_signe);
    case Genre::Flottant: return fmt::format("floating point `{}`", j.texte);
    case Genre::Texte: {
      // A long text is named by its beginning.
      const std::string_view debut = premiers_caracteres(j.texte, 40);
      std::string cite = nlohmann::json(std::string(debut)).dump();
      if (debut.size() < j.texte.size()) cite.insert(cite.size() - 1, "…");
      return fmt::format("string {}", cite);
    }
    case Genre::DebutObjet: return "map";
    case Genre::DebutTableau: return "sequence";
    case Genre::Cle: return "key";
    case Genre::FinObjet:
    case Genre::FinTableau: return "end of container";
    case Genre::FinTexte: return "end of input";
  }
  return "value";
}

}  // namespace json_detail
